// The manual's book layout: chapters on new pages, the contents' page numbers, missing pictures.
#include "manualbook.h"
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using terralmanual::ContentsEntry;
using terralmanual::ManualBook;

namespace {

// Writes the text as UTF-8 into the temporary folder and returns the file's full path, or an empty
// string when the file cannot be opened.
QString write(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(text.toUtf8());
    return f.fileName();
}

// Each paragraph is long enough to fill a line and ends with a blank line, so a chapter's page
// count grows with count.
QString paragraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Parágrafo %1 do capítulo, com texto bastante para ocupar uma linha inteira.\n\n").arg(i);
    return text;
}

// Pages of a PDF as its page objects say.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    // Returns -1 when the file can't be read. Counting "/Type /Page" only when a newline, return,
    // space or slash follows leaves out "/Type /Pages" tree nodes, so each page object counts
    // once.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ")
               + pdf.count("/Type /Page/"));
}

void setUpWriter(QPdfWriter &pdf)
{
    // All the tests share this A4 page at 150 dpi with these millimetre margins, since the page
    // numbers they check depend on the page size.
    pdf.setResolution(150);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 18),
                                  QPageLayout::Millimeter));
}

} // namespace

class ManualBookTest : public QObject
{
    Q_OBJECT

private slots:
    void contentsPages();
    void picturesAreFound();
    void missingPicture();
};

// A chapter that overflows its page pushes the next one on; the contents say where each begins.
void ManualBookTest::contentsPages()
{
    QTemporaryDir dir;
    // Four headings: the short "Início", then "Longo" with 240 paragraphs split by the level-2 "No
    // meio", then the short "Fim".
    const QString md = write(dir, QStringLiteral("m.md"),
                             QStringLiteral("# Início\n\nCurto.\n\n# Longo\n\n") + paragraphs(120)
                                 + QStringLiteral("## No meio\n\n") + paragraphs(120)
                                 + QStringLiteral("# Fim\n\nÚltimo.\n"));
    ManualBook book(md, {QStringLiteral("Manual"), QStringLiteral("Teste"), QStringLiteral("Versão 0"), QString()});
    QVERIFY(book.load());
    const QString out = dir.filePath(QStringLiteral("m.pdf"));
    {
        QPdfWriter pdf(out);
        setUpWriter(pdf);
        QVERIFY(book.write(pdf));
    }

    const QList<ContentsEntry> &c = book.contents();
    QCOMPARE(c.size(), 4);
    QCOMPARE(c.at(0).title, QStringLiteral("Início"));
    QCOMPARE(c.at(0).page, 1);
    QCOMPARE(c.at(1).title, QStringLiteral("Longo"));
    QCOMPARE(c.at(1).page, 2); // a short chapter still leaves the rest of its page
    QCOMPARE(c.at(2).level, 2);
    QCOMPARE(c.at(2).title, QStringLiteral("No meio"));
    // Coming after 120 paragraphs, the level-2 heading must land on a later page than the one
    // where "Longo" begins.
    QVERIFY2(c.at(2).page > c.at(1).page, "120 paragraphs fit on one page");
    QCOMPARE(c.at(3).title, QStringLiteral("Fim"));
    // More than one page apart means the 120 paragraphs after "No meio" took at least two pages
    // before "Fim" started a page of its own.
    QVERIFY2(c.at(3).page > c.at(2).page + 1, "the second half of the long chapter fits on one page");
    QCOMPARE(c.at(3).page, book.bodyPages()); // the short last chapter is the last page

    QCOMPARE(book.contentsPages(), 1);
    // The file holds one page more than the contents and body pages together.
    QCOMPARE(pdfPages(out), 1 + book.contentsPages() + book.bodyPages());
}

void ManualBookTest::picturesAreFound()
{
    QTemporaryDir dir;
    // The picture goes under imagens/ beside the text, matching the relative path the text uses.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("imagens")));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("imagens/tela.png"))));
    const QString md = write(dir, QStringLiteral("m.md"), QStringLiteral("# Tela\n\n![A tela](imagens/tela.png)\n"));

    ManualBook book(md, {QStringLiteral("Manual"), QString(), QString(), QString()});
    // If loading fails, the loader's errors become the failure message.
    QVERIFY2(book.load(), qPrintable(book.errors().join(QLatin1Char('\n'))));
    QPdfWriter pdf(dir.filePath(QStringLiteral("m.pdf")));
    setUpWriter(pdf);
    QVERIFY(book.write(pdf));
    // A 400 by 300 picture under a heading stays on a single body page.
    QCOMPARE(book.bodyPages(), 1);
}

// A screenshot renamed without the text following would leave a hole in the manual: the build stops instead.
void ManualBookTest::missingPicture()
{
    QTemporaryDir dir;
    const QString md = write(dir, QStringLiteral("m.md"),
                             QStringLiteral("# Tela\n\n![A tela](imagens/sumiu.png)\n\n# Outra\n\nTexto.\n"));
    ManualBook book(md, {QStringLiteral("Manual"), QString(), QString(), QString()});
    // The missing picture makes loading fail even though the rest of the text is sound.
    QVERIFY(!book.load());
    // Exactly one error is reported, and it names the path as the text wrote it.
    QCOMPARE(book.errors().size(), 1);
    QVERIFY2(book.errors().constFirst().contains(QStringLiteral("imagens/sumiu.png")),
             qPrintable(book.errors().constFirst()));

    QPdfWriter pdf(dir.filePath(QStringLiteral("m.pdf")));
    setUpWriter(pdf);
    // After a failed load, writing is refused as well, so no incomplete manual is produced.
    QVERIFY(!book.write(pdf));
}

QTEST_MAIN(ManualBookTest)
#include "manual_book.moc"
