// Renders the program's SVG icon into PNG files of the sizes desktops look for, at build time.
// Usage: terral-icon ICON.svg OUTPUT-FOLDER SIZE...   writes OUTPUT-FOLDER/SIZExSIZE/terral.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The arguments are read from the application, so paths and sizes arrive as QString.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program needs its SVG, a folder and at least one size. Exit code 2 marks bad arguments,
    // and 1 marks a read or write failure.
    if (args.size() < 4) {
        std::fputs("Uso: terral-icon ICONE.svg PASTA TAMANHO...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "Não foi possível ler o ícone \"%s\".\n", qPrintable(args.at(1)));
        return 1;
    }
    // completeBaseName drops only the last suffix, so "terral.svg" becomes "terral.png". That same
    // name is used in every size folder.
    const QString name = QFileInfo(args.at(1)).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        // A size that is not a number or lies outside 16–1024 ends the run. Sizes listed before it
        // have already been written.
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "Tamanho inválido: \"%s\".\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The image starts transparent so any area the SVG does not paint stays clear.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        // The painter is ended before saving, so the image is no longer being painted when it is
        // written.
        painter.end();
        // A size of 48 gives FOLDER/48x48/terral.png. mkpath also succeeds when the folder already
        // exists.
        const QString folder = QDir(args.at(2)).filePath(QStringLiteral("%1x%1").arg(size));
        const QString file = QDir(folder).filePath(name);
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "Não foi possível gravar \"%s\".\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
