/*
 * Runs terral::convertOldFileAtStart on a TERRAL.mdb made in a temporary folder. Each test sets
 * the answer the fake message service will give, then checks three things: the returned flag, what
 * the fake recorded as questions, errors and notices, and the bytes and names of the files left in
 * the folder. Declining, or a damaged file, must leave the file byte for byte and TERRAL.mdb as
 * the only entry in the folder. Accepting must replace the Jet file under the same name, keep its
 * earlier bytes as TERRAL-anterior.mdb and give one summary notice. A file that is not Jet, or is
 * absent, must cause no question.
 */
#include "app/session.h"
#include "oldfile/jetfile.h"
#include "fakes.h"
#include "jetwriter.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace jetfixture;

namespace {

// A file that cannot be opened reads as an empty array, so a file that vanished compares unequal
// to the non-empty contents taken before.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are listed too, sorted by name, so any backup or temporary file left
// behind would break the single-entry comparison.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Builds a Jet database with one table, TRL090, holding one 30-wide text column and two rows; the
// accepted case expects its summary to say "2 linha(s)".
void writeCrops(const QString &file)
{
    JetWriter w(file);
    const int t = w.addTable(QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), Type::Text, 30}});
    w.addRow(t, {Cell(QStringLiteral("Soja"))});
    w.addRow(t, {Cell(QStringLiteral("Milho safrinha"))});
    w.finish();
}

} // namespace

// The question the window asks at start when the working folder holds the earlier version's file.
class OldFileAtStart : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function; the asked, errors and informs lists the tests count are read
    // through this pointer.
    void init() { m_messages = testsupport::Fakes().messages; }
    void declinedLeavesEverything_data();
    void declinedLeavesEverything();
    void acceptedConvertsAndSummarises();
    void ourOwnFileAsksNothing();
    void damagedFileShownAndKept();

private:
    testsupport::FakeMessages *m_messages = nullptr;
};

// Both a "Não" answer and a closed dialog (Cancel) must count as declining.
void OldFileAtStart::declinedLeavesEverything_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Não") << int(terral::Messages::No);
    QTest::newRow("closed") << int(terral::Messages::Cancel);
}

void OldFileAtStart::declinedLeavesEverything()
{
    QFETCH(int, answer);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    writeCrops(file);
    const QByteArray before = contents(file);
    m_messages->answer = terral::Messages::Answer(answer);
    // Declining returns false; the question is asked once and must name both the earlier version
    // and the backup name it would have used.
    QVERIFY(!terral::convertOldFileAtStart(file));
    QCOMPARE(m_messages->asked.size(), 1);
    QVERIFY2(m_messages->asked[0].contains(QStringLiteral("versão anterior"))
                 && m_messages->asked[0].contains(QLatin1String("TERRAL-anterior.mdb")),
             qPrintable(m_messages->asked[0]));
    QCOMPARE(contents(file), before);
    // No backup and no converted file: the folder holds the original name alone.
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
}

void OldFileAtStart::acceptedConvertsAndSummarises()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    writeCrops(file);
    const QByteArray before = contents(file);
    m_messages->answer = terral::Messages::Yes;
    QVERIFY(terral::convertOldFileAtStart(file));
    QCOMPARE(m_messages->errors, QStringList());
    // JetKind::None means the file under the original name is no longer a Jet database, so the
    // converted file took its place.
    QCOMPARE(oldfile::jetKind(file), oldfile::JetKind::None);
    // The backup keeps the exact bytes the file had before conversion.
    QCOMPARE(contents(dir.filePath(QStringLiteral("TERRAL-anterior.mdb"))), before);
    QCOMPARE(m_messages->informs.size(), 1);
    // The one notice names the converted table and its row count.
    QVERIFY2(m_messages->informs[0].contains(QLatin1String("TRL090")) && m_messages->informs[0].contains(QLatin1String("2 linha(s)")),
             qPrintable(m_messages->informs[0]));
}

void OldFileAtStart::ourOwnFileAsksNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Starts the file with the SQLite header, so it is not taken for the earlier version's file.
    f.write("SQLite format 3");
    f.close();
    QVERIFY(terral::convertOldFileAtStart(file));
    // A path with no file at all also returns true and asks nothing.
    QVERIFY(terral::convertOldFileAtStart(dir.filePath(QStringLiteral("nenhum.mdb"))));
    QCOMPARE(m_messages->asked, QStringList());
}

void OldFileAtStart::damagedFileShownAndKept()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    writeCrops(file);
    QFile f(file);
    QVERIFY(f.resize(3 * 4096)); // the catalog's rows cut off
    const QByteArray before = contents(file);
    m_messages->answer = terral::Messages::Yes;
    // Even with a Yes answer, a file cut short fails: one error is shown, and neither a backup nor
    // a changed file is left.
    QVERIFY(!terral::convertOldFileAtStart(file));
    QCOMPARE(m_messages->errors.size(), 1);
    QCOMPARE(contents(file), before);
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
}

QTEST_MAIN(OldFileAtStart)
#include "tst_oldfile_start.moc"
