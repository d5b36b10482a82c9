#include "fixture.h"
#include "outputdocument.h"
#include "services.h"
#include "storeerror.h"
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QFileInfo>
#include <QTest>

using namespace terral;

class RecordingOpener : public DesktopOpener
{
public:
    void open(const QString &target) override { opened << target; }
    QStringList opened;
};

class TstOutputDocument : public QObject
{
    Q_OBJECT
private slots:
    void savesWindows1252WithCrLf();
    void memoLineBreaksStayUnchanged();
    void unwritableFileKeepsEarlierDocument();
    void openHandsTheBareName();
    void escape_data();
    void escape();
    void fragments();
    void csvField_data();
    void csvField();
    void errorBoxText_data();
    void errorBoxText();
};

void TstOutputDocument::savesWindows1252WithCrLf()
{
    testsupport::WorkFolder w;
    LineBuffer b;
    b.append(QStringLiteral("   <B><U>TALHÃO</U></B>"));
    b.append(QStringLiteral("Preço € – ok 漢"));
    b.append(QString());
    document::save(b, QString::fromLatin1(document::html));
    QCOMPARE(w.read(QStringLiteral("REL_HTML.HTML")),
             QByteArray("   <B><U>TALH\xC3O</U></B>\r\nPre\xE7o \x80 \x96 ok ?\r\n\r\n"));
}

void TstOutputDocument::memoLineBreaksStayUnchanged()
{
    testsupport::WorkFolder w;
    LineBuffer b;
    b.append(QStringLiteral("primeira\r\nsegunda"));
    document::save(b, QStringLiteral("x.txt"));
    QCOMPARE(w.read(QStringLiteral("x.txt")), QByteArray("primeira\r\nsegunda\r\n"));
}

void TstOutputDocument::unwritableFileKeepsEarlierDocument()
{
    testsupport::WorkFolder w;
    // A folder in the way of the file: no user, root included, can write it.
    QVERIFY(QDir(w.path()).mkdir(QStringLiteral("REL_EXCEL.CSV")));
    LineBuffer b;
    b.append(QStringLiteral("depois"));
    QString message;
    try {
        document::save(b, QStringLiteral("REL_EXCEL.CSV"));
    } catch (const store::Error &e) {
        message = e.message();
    }
    const QString full = QFileInfo(w.file(QStringLiteral("REL_EXCEL.CSV"))).absoluteFilePath();
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(full)), qPrintable(message));
    QVERIFY(message.size() > QStringLiteral("Cannot create file \"%1\". ").arg(full).size()); // with the reason
    QVERIFY(QFileInfo(w.file(QStringLiteral("REL_EXCEL.CSV"))).isDir());
    QCOMPARE(b.lines(), QStringList{"depois"}); // the buffer keeps its lines

    // A failed save leaves the earlier document whole.
    LineBuffer first;
    first.append(QStringLiteral("antes"));
    document::save(first, QStringLiteral("REL_HTML.HTML"));
    QFile::setPermissions(w.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool locked = !QFileInfo(w.path()).isWritable() || ::geteuid() != 0;
    bool failed = false;
    try {
        document::save(b, QStringLiteral("REL_HTML.HTML"));
    } catch (const store::Error &) {
        failed = true;
    }
    QFile::setPermissions(w.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!locked || !failed)
        QSKIP("this user writes a read-only folder (root)");
    QCOMPARE(w.read(QStringLiteral("REL_HTML.HTML")), QByteArray("antes\r\n"));
}

void TstOutputDocument::openHandsTheBareName()
{
    auto *rec = new RecordingOpener;
    services().opener.reset(rec);
    document::open(QString::fromLatin1(document::csv));
    QCOMPARE(rec->opened, QStringList{"REL_EXCEL.CSV"});
}

void TstOutputDocument::escape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "Agro Sul" << "Agro Sul";
    QTest::newRow("ampersand") << "Pai & Filho" << "Pai &amp; Filho";
    QTest::newRow("script") << "<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("entity stays text") << "&nbsp;" << "&amp;nbsp;";
    QTest::newRow("line breaks stay") << "a\r\nb" << "a\r\nb";
}

void TstOutputDocument::escape()
{
    QFETCH(QString, value);
    QFETCH(QString, html);
    QCOMPARE(html::escape(value), html);
}

void TstOutputDocument::fragments()
{
    LineBuffer b;
    html::titleBlock(b, QStringLiteral("RELATÓRIO"));
    html::tableOpening(b);
    html::rowOpening(b);
    html::headerCell(b, QStringLiteral("TALHÃO"));
    html::valueCell(b, QStringLiteral("T<1>"), 2);
    html::blankCell(b);
    html::rowClosing(b);
    html::tableClosing(b);
    html::endLine(b);
    const QStringList expected{
        "<BR>", "<Font Size = 5>", "<B><U>", "RELATÓRIO", "</B></U>", "</Font>", "<BR>", "<BR>",
        "<table border=0 cellspacing=0 cellpadding=0 >", "<Font Size = 2>",
        " <tr>",
        "   <td valign=top >", "   <B><U>TALHÃO</U></B>", "&nbsp;", "   </td>",
        "   <td valign=top >", "T&lt;1&gt;", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "</tr> ",
        "</Font>", "</table>", ""};
    QCOMPARE(b.lines(), expected);
}

void TstOutputDocument::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Soja" << "Soja";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("semicolon") << "Agro; Cia" << "\"Agro; Cia\"";
    QTest::newRow("quote") << "Saco \"50kg\"" << "\"Saco \"\"50kg\"\"\"";
    QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
    QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("at sign") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("plus text") << "+55 64 9999" << "'+55 64 9999";
    QTest::newRow("negative latitude") << "-17.7923" << "-17.7923";
    QTest::newRow("negative decimal comma") << "-17,79" << "-17,79";
    QTest::newRow("negative cost") << "-250" << "-250";
    QTest::newRow("dash text") << "-- nada" << "'-- nada";
    QTest::newRow("signed integer") << "+7" << "+7";
    // The apostrophe goes in before the quoting, so it ends up inside the quotes.
    QTest::newRow("formula with separator") << "-1;2" << "\"'-1;2\"";
    QTest::newRow("sign not first") << "a=b" << "a=b";
}

void TstOutputDocument::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(csv::field(value), field);
}

void TstOutputDocument::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a full stop") << "Delete failed" << "Delete failed.";
    QTest::newRow("ends in a letter after a quote") << "'x' is not a valid date" << "'x' is not a valid date.";
    QTest::newRow("full stop kept") << "Done." << "Done.";
    QTest::newRow("exclamation sorts before") << "Pronto!" << "Pronto!";
    QTest::newRow("closing parenthesis sorts before") << "erro (1)" << "erro (1)";
}

void TstOutputDocument::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(terral::errorBoxText(message), shown);
}

QTEST_GUILESS_MAIN(TstOutputDocument)
#include "tst_outputdocument.moc"
