// Builds the user manual's PDF from its Markdown text at build time.
// Usage: terral-manual MANUAL.md ICON.svg OUTPUT.pdf
#include "core/version.h"
#include "manualbook.h"
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly three arguments are needed: the Markdown, the icon and the output.
    if (args.size() != 4) {
        std::fputs("Uso: terral-manual MANUAL.md ICONE.svg SAIDA.pdf\n", stderr);
        return 2;
    }
    // The cover fields are title, subtitle, edition and icon, in that order. The edition carries
    // the build's version.
    terralmanual::ManualBook book(args.at(1), {QStringLiteral("TERRAL - Manual do Sistema"),
                                               QStringLiteral("Planejamento de Safra"),
                                               QStringLiteral("Versão %1").arg(QLatin1String(TERRAL_VERSION)),
                                               args.at(2)});
    // All load errors are printed, one per line, before the program exits with 1.
    if (!book.load()) {
        for (const QString &e : book.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    QPdfWriter pdf(args.at(3));
    pdf.setTitle(QStringLiteral("TERRAL - Manual do Sistema"));
    pdf.setCreator(QStringLiteral("TERRAL %1").arg(QLatin1String(TERRAL_VERSION)));
    pdf.setResolution(300);
    // The margins are in millimetres, so the writer's width and height, which the book lays out
    // against, are the area inside them.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 18),
                                  QPageLayout::Millimeter));
    if (!book.write(pdf)) {
        for (const QString &e : book.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    // The count is the cover page plus the contents pages plus the body pages. Two contents pages
    // and forty body pages print 43.
    std::printf("%s: %d páginas\n", qPrintable(args.at(3)), 1 + book.contentsPages() + book.bodyPages());
    return 0;
}
