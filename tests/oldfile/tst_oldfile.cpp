/*
 * Tests the conversion of the earlier version's Access (Jet) files into the program's SQLite
 * store, from single values up to whole farms. Each test builds its Jet file from nothing with
 * JetWriter, often checks it against mdb-export as a reader independent of ours, converts it, and
 * reads the result back with sqlite3 directly rather than through store::Database. The refusals,
 * the tool's messages and the crash cases run terral-db, terral-cli or the kill driver in a child
 * process, so exit codes, standard error and the folder's listing can be checked afterwards. Most
 * refusal tests end by checking the same rule: the folder holds the original alone, byte for byte.
 */
#include "oldfile/conversion.h"
#include "oldfile/jetfile.h"
#include "oldfile/jetreader.h"
#include "core/error.h"
#include "store/database.h"
#include "store/schema.h"
#include "fixture.h"
#include "jetfarm.h"
#include "jetwriter.h"
#include "randomfarm.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <cmath>

using namespace jetfixture;
Q_DECLARE_METATYPE(jetfixture::Type)
Q_DECLARE_METATYPE(jetfixture::Cell)

namespace {

const QString nullMark = QStringLiteral("NULO");

// What Debian's mdb-export, a reader that shares nothing with ours, finds in a table: one list of
// texts per row, NULL (and, for it, the empty text) as nullMark.
QList<QStringList> mdbExport(const QString &file, const QString &table)
{
    // Two control characters serve as field and row separators, so commas, quotes or line breaks
    // inside a value cannot split it; -0 prints nullMark for NULL, and the date formats match the
    // ones the test rows expect.
    QProcess p;
    p.start(QStringLiteral("mdb-export"),
            {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"),
             QStringLiteral("-R"), QStringLiteral("\x1e"), QStringLiteral("-0"), nullMark, QStringLiteral("-D"),
             QStringLiteral("%Y-%m-%d"), QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
    // Any failure of the independent reader ends the whole test run, since every later comparison
    // would rest on its output.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("mdb-export failed on %s: %s", qPrintable(table), p.readAllStandardError().constData());
    QList<QStringList> rows;
    // SkipEmptyParts drops the empty piece after the last row separator; the fields are split
    // without skipping, so an empty field keeps its place.
    for (const QString &row : QString::fromUtf8(p.readAllStandardOutput()).split(QChar(0x1e), Qt::SkipEmptyParts))
        rows << row.split(QChar(0x1f));
    return rows;
}

// Values as SQLite quotes them, read from the file without the program's store.
QStringList stored(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList out;
    // Opened read-only, so reading a result can never change the file under test.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    // Only the first column of each row is collected; callers fold a whole row into one quoted
    // text with everyRow.
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Every row of a table in the file's order, each value quoted by SQLite: NULL, '' and 0 differ.
QStringList everyRow(const QString &file, const store::Table &t)
{
    QStringList quoted;
    // quote() keeps NULL, '' and 0 apart, and '|' joins them into a single text per row, so one
    // QStringList comparison checks every value and the row order.
    for (const store::Column &c : t.columns)
        quoted << QStringLiteral("quote(%1)").arg(QLatin1String(c.name));
    return stored(file, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                            .arg(quoted.join(QStringLiteral(" || '|' || ")), QLatin1String(t.name)));
}

QString mixedText(int length)
{
    QString s;
    const QString piece = QStringLiteral("Observação: aplicação de calcário Ω ");
    // The piece mixes accents and a Greek letter; truncating to length QChars gives exactly that
    // many UTF-16 units, so a second call with the same length rebuilds the expected text.
    while (s.size() < length)
        s += piece;
    s.truncate(length);
    return s;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    // An unreadable file gives an empty array, which then differs from any real original in the
    // byte comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString &folder)
{
    // Hidden and system files are listed too, sorted by name, so a leftover journal or temporary
    // file beside the original makes the listing differ.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A folder on a memory file system of a given size, taken away when the test ends: a full disk
// and a read-only disk as the kernel reports them, which permissions cannot fake for root.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        // The mount only counts as done when mount exits with 0, and only then does the destructor
        // unmount.
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                             QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    // Remounting read-only keeps the files already written there, so the original can be laid down
    // first and the conversion then meets a disk that refuses writes.
    bool makeReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}) == 0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestOldFile : public QObject
{
    Q_OBJECT

private slots:
    void recognisesHeaders_data();
    void recognisesHeaders();
    void values_data();
    void values();
    void rowsKeepStoredOrderAndDeletedStayDeleted();
    void documentedDeleteFlagAlsoSkipped();
    void refusedColumnNamesTableAndColumn();
    void tooWideTextNamesRow();
    void extrasNamedAndMissingCreatedEmpty();
    void inPlaceKeepsOriginalUnderFreeName();
    void truncatedFileRefused_data();
    void truncatedFileRefused();
    void terralDbConverts();
    void demoFarmComesBackWhole();
    void killedAnywhereLeavesOneWholeFile();
    void lockedFileRefused_data();
    void lockedFileRefused();
    void randomFarmsGiveTheSameDocuments_data();
    void randomFarmsGiveTheSameDocuments();
    void stopsWhereItCannotWrite_data();
    void stopsWhereItCannotWrite();
};

void TestOldFile::recognisesHeaders_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("kind");
    // One row per header kind JetWriter can write; both columns are passed as int and cast back in
    // the test.
    QTest::newRow("jet4") << int(Header::Jet4) << int(oldfile::JetKind::Jet4);
    QTest::newRow("jet3") << int(Header::Jet3) << int(oldfile::JetKind::Jet3);
    QTest::newRow("ace") << int(Header::Ace) << int(oldfile::JetKind::Ace);
}

void TestOldFile::recognisesHeaders()
{
    QFETCH(int, header);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    JetWriter w(file, Header(header));
    // A file with the header alone and no tables is enough for jetKind.
    w.finish();
    QCOMPARE(int(oldfile::jetKind(file)), kind);
    // Our own file is no Access file.
    const QString ours = dir.filePath(QStringLiteral("novo.mdb"));
    // A file made by our own store must read as no Jet kind at all, which is what keeps a
    // converted file from being converted again.
    store::Database::create(ours);
    QCOMPARE(oldfile::jetKind(ours), oldfile::JetKind::None);
}

void TestOldFile::values_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<Type>("type");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<Cell>("cell");
    // Each row names a schema table and column, the Jet type and compression the value is written
    // with, and both outputs.
    QTest::addColumn<QString>("expected");  // SQLite's quote() of the converted value
    QTest::addColumn<QString>("mdbExport"); // what mdb-export prints for the stored value

    const auto text = [](const QString &s) { return Cell(QVariant(s)); };
    QTest::newRow("compressed text, accents") << "TRL085" << "OCOTAL" << Type::Text << true
                                              << text(QStringLiteral("Lagarta-da-espiga, ação")) << "'Lagarta-da-espiga, ação'"
                                              << "Lagarta-da-espiga, ação";
    QTest::newRow("uncompressed text") << "TRL085" << "OCOTAL" << Type::Text << false << text(QStringLiteral("Ferrugem ç"))
                                       << "'Ferrugem ç'" << "Ferrugem ç";
    QTest::newRow("compressed text with a wide character")
        << "TRL085" << "OCOTAL" << Type::Text << true << text(QStringLiteral("Área Ω2 € fim")) << "'Área Ω2 € fim'"
        << "Área Ω2 € fim";
    QTest::newRow("full width kept") << "TRL085" << "CODTAL" << Type::Text << true << text(QStringLiteral("T-0123456789-ABCDEFG"))
                                     << "'T-0123456789-ABCDEFG'" << "T-0123456789-ABCDEFG";
    // Here the two readers differ: the conversion keeps the empty text as '', while mdb-export
    // prints it as nullMark, the same as NULL.
    QTest::newRow("empty text stays empty") << "TRL085" << "OCOTAL" << Type::Text << true << text(QString()) << "''" << nullMark;
    QTest::newRow("null stays null") << "TRL085" << "OCOTAL" << Type::Text << true << Cell() << "NULL" << nullMark;
    QTest::newRow("short memo, inline") << "TRL085" << "DESHIS" << Type::Memo << true << text(QStringLiteral("Chuva forte."))
                                        << "'Chuva forte.'" << "Chuva forte.";
    // Lengths of 1500 and 70000 characters, together with the row names, place the memo past the 2
    // KB and 64 KB marks.
    QTest::newRow("memo over 2 KB") << "TRL085" << "DESHIS" << Type::Memo << true << text(mixedText(1500))
                                    << "'" + mixedText(1500) + "'" << mixedText(1500);
    QTest::newRow("memo over 64 KB") << "TRL085" << "DESHIS" << Type::Memo << true << text(mixedText(70000))
                                     << "'" + mixedText(70000) + "'" << mixedText(70000);
    QTest::newRow("date alone") << "TRL085" << "DATHIS" << Type::DateTime << true << Cell(JetWriter::days(2021, 3, 15))
                                << "'2021-03-15'" << "2021-03-15 00:00:00";
    QTest::newRow("date and time") << "TRL085" << "DATHIS" << Type::DateTime << true
                                   << Cell(JetWriter::days(2021, 3, 15, 14, 30, 5)) << "'2021-03-15 14:30:05'"
                                   << "2021-03-15 14:30:05";
    // Day zero of the Jet date count comes out as 1899-12-30, with no time part since the time is
    // midnight.
    QTest::newRow("zero date") << "TRL085" << "DATHIS" << Type::DateTime << true << Cell(0.0) << "'1899-12-30'"
                               << "1899-12-30 00:00:00";
    // Debian's libmdb 1.0 prints every date before 30/12/1899 as midnight of day zero of 1900.
    QTest::newRow("before 1900 with time") << "TRL085" << "DATHIS" << Type::DateTime << true
                                           << Cell(JetWriter::days(1899, 12, 29, 6, 0, 0)) << "'1899-12-29 06:00:00'"
                                           << "1900-01-00 00:00:00";
    QTest::newRow("long before 1900") << "TRL085" << "DATHIS" << Type::DateTime << true
                                      << Cell(JetWriter::days(1850, 6, 1)) << "'1850-06-01'" << "1900-01-00 00:00:00";
    QTest::newRow("long") << "TRL170" << "NRSAPL" << Type::Long << true << Cell(qint64(-123456)) << "-123456" << "-123456";
    QTest::newRow("integer") << "TRL170" << "NRSAPL" << Type::Int << true << Cell(-7) << "-7" << "-7";
    QTest::newRow("byte") << "TRL170" << "NRSAPL" << Type::Byte << true << Cell(200) << "200" << "200";
    QTest::newRow("yes") << "TRL170" << "NRSDIA" << Type::Bool << true << Cell(true) << "1" << "1";
    QTest::newRow("no") << "TRL170" << "NRSDIA" << Type::Bool << true << Cell(false) << "0" << "0";
    QTest::newRow("double") << "TRL170" << "AREUTI" << Type::Double << true << Cell(1234.5678) << "1234.5678" << "1234.5678";
    QTest::newRow("single as typed") << "TRL170" << "AREUTI" << Type::Float << true << Cell(0.1) << "0.1" << "0.1";
    QTest::newRow("currency, four decimals") << "TRL170" << "CUSFER" << Type::Money << true
                                             << Cell(qint64(123456789)) << "12345.6789" << "12345.6789";
    // A Long written into CUSFER converts to the real 5.0, taking the type of our column rather
    // than the Jet one.
    QTest::newRow("long into a number") << "TRL170" << "CUSFER" << Type::Long << true << Cell(qint64(5)) << "5.0" << "5";
}

void TestOldFile::values()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(Type, type);
    QFETCH(bool, compressed);
    QFETCH(Cell, cell);
    QFETCH(QString, expected);
    QFETCH(QString, mdbExport);

    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    const store::Table &ours = *store::schema::table(table);
    // The schema's column list is the starting point; only the column under test changes its type
    // and compression, and every other cell stays NULL.
    const int at = ours.indexOf(column);
    std::vector<Column> columns = jetColumns(ours);
    columns[size_t(at)].type = type;
    columns[size_t(at)].compressed = compressed;
    std::vector<Cell> cells(columns.size());
    cells[size_t(at)] = cell;
    {
        // The writer sits in its own block so the Jet file is finished and closed before either
        // reader opens it.
        JetWriter w(jet);
        const int t = w.addTable(table, columns);
        w.addRow(t, cells);
        w.finish();
    }
    const QList<QStringList> exported = ::mdbExport(jet, table);
    QCOMPARE(exported.size(), 1);
    // value(at) gives an empty text when the row is shorter, so a missing field fails the
    // comparison instead of indexing out of range.
    QCOMPARE(exported[0].value(at), mdbExport);

    const QString converted = dir.filePath(QStringLiteral("novo.mdb"));
    oldfile::convertTo(jet, converted);
    QCOMPARE(stored(converted, QStringLiteral("SELECT quote(%1) FROM %2").arg(column, table)), QStringList{expected});
}

void TestOldFile::rowsKeepStoredOrderAndDeletedStayDeleted()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    const store::Table &plots = *store::schema::table(QStringLiteral("TRL080"));
    QStringList live;
    {
        JetWriter w(jet);
        const int t = w.addTable(QStringLiteral("TRL080"), jetColumns(plots));
        // Codes that sort otherwise than stored, over many pages.
        for (int i = 0; i < 900; ++i) {
            // Since 919 and 1000 share no factor, the 900 codes are all different, yet they do not
            // ascend in storage order: i = 1 gives T0919, and i = 2 gives T0838.
            const QString code = QStringLiteral("T%1").arg((i * 7919) % 1000, 4, 10, QLatin1Char('0'));
            // Rows 5, 102, 199 and so on up to 878 are deleted, which is 10 of 900, so live holds
            // 890 codes.
            const bool deleted = i % 97 == 5;
            w.addRow(t, {Cell(code), Cell(QStringLiteral("Local %1 à direita").arg(i)), Cell(), Cell(), Cell(double(i) / 4),
                         Cell(QString())},
                     deleted ? JetWriter::deletedByAccess : 0);
            if (!deleted)
                live << code;
        }
        w.finish();
        // More than ten pages proves that the order is kept across page boundaries and not only
        // within one page.
        QVERIFY(w.pageCount() > 10);
    }
    QStringList exported;
    for (const QStringList &row : ::mdbExport(jet, QStringLiteral("TRL080")))
        exported << row.value(0);
    // mdb-export must agree on the stored order and the skipped rows before the conversion is
    // judged against them.
    QCOMPARE(exported, live);

    const QString converted = dir.filePath(QStringLiteral("novo.mdb"));
    const oldfile::ConversionSummary summary = oldfile::convertTo(jet, converted);
    QCOMPARE(stored(converted, QStringLiteral("SELECT CODTAL FROM TRL080 ORDER BY rowid")), live);
    bool counted = false;
    // The summary's row count for TRL080 has to equal the live rows, and the flag proves that the
    // table appears in the summary at all.
    for (const auto &[table, rows] : summary.rows)
        if (table == QLatin1String("TRL080")) {
            QCOMPARE(rows, qint64(live.size()));
            counted = true;
        }
    QVERIFY(counted);
}

void TestOldFile::documentedDeleteFlagAlsoSkipped()
{
    // A writer that follows the format's description sets only 0x8000 on a deleted row.
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        // A table with one text column is enough; the deleted row sits between two live ones, so
        // both the skip and the order are checked.
        const int t = w.addTable(QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), Type::Text, 30}});
        w.addRow(t, {Cell(QStringLiteral("Soja"))});
        w.addRow(t, {Cell(QStringLiteral("Apagada"))}, JetWriter::deletedDocumented);
        w.addRow(t, {Cell(QStringLiteral("Milho"))});
        w.finish();
    }
    const QString converted = dir.filePath(QStringLiteral("novo.mdb"));
    oldfile::convertTo(jet, converted);
    QCOMPARE(stored(converted, QStringLiteral("SELECT DESCUL FROM TRL090 ORDER BY rowid")),
             (QStringList{QStringLiteral("Soja"), QStringLiteral("Milho")}));
}

void TestOldFile::refusedColumnNamesTableAndColumn()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    const store::Table &t170 = *store::schema::table(QStringLiteral("TRL170"));
    std::vector<Column> columns = jetColumns(t170);
    // NRSAPL is declared as a 10-wide Text where the schema expects a number, and every cell is
    // NULL, so only the declared type can cause the refusal.
    columns[size_t(t170.indexOf(QStringLiteral("NRSAPL")))] = {QStringLiteral("NRSAPL"), Type::Text, 10};
    {
        JetWriter w(jet);
        const int t = w.addTable(QStringLiteral("TRL170"), columns);
        w.addRow(t, std::vector<Cell>(columns.size()));
        w.finish();
    }
    const QByteArray before = contents(jet);
    const QString converted = dir.filePath(QStringLiteral("novo.mdb"));
    try {
        oldfile::convertTo(jet, converted);
        QFAIL("a text column converted into a count");
    } catch (const terral::Error &e) {
        // The message has to name the table, the column and the Jet type in Portuguese, so the
        // user knows what to look at.
        QVERIFY2(e.message().contains(QLatin1String("TRL170")) && e.message().contains(QLatin1String("NRSAPL"))
                     && e.message().contains(QLatin1String("Texto")),
                 qPrintable(e.message()));
    }
    // The refusal leaves no converted file or leftover beside the original, and the original keeps
    // every byte.
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
    QCOMPARE(contents(jet), before);
}

void TestOldFile::tooWideTextNamesRow()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        // The Jet column is 40 wide, so the Jet file accepts the 33-character third row; only the
        // conversion's own limit refuses it, while the first two rows of 9 characters pass.
        const int t = w.addTable(QStringLiteral("TRL100"), {{QStringLiteral("CODSFR"), Type::Text, 40}});
        w.addRow(t, {Cell(QStringLiteral("2023/2024"))});
        w.addRow(t, {Cell(QStringLiteral("2024/2025"))});
        w.addRow(t, {Cell(QStringLiteral("safra de verão muito longa demais"))});
        w.finish();
    }
    try {
        oldfile::convertTo(jet, dir.filePath(QStringLiteral("novo.mdb")));
        QFAIL("a text wider than its column converted");
    } catch (const terral::Error &e) {
        // The message must name the table, the column, the third row and the number 20.
        QVERIFY2(e.message().contains(QLatin1String("TRL100")) && e.message().contains(QLatin1String("CODSFR"))
                     && e.message().contains(QLatin1String("linha 3")) && e.message().contains(QLatin1String("20")),
                 qPrintable(e.message()));
    }
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
}

void TestOldFile::extrasNamedAndMissingCreatedEmpty()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        // TRL084 carries an extra column, Anotacoes is a table the schema doesn't know, and the
        // two objects are not tables at all, so each of the four kinds of extra is covered.
        const int lists = w.addTable(QStringLiteral("TRL084"),
                                     {{QStringLiteral("OCOTAL"), Type::Text, 50}, {QStringLiteral("ANOTACAO"), Type::Text, 20}});
        const int mine = w.addTable(QStringLiteral("Anotacoes"), {{QStringLiteral("TEXTO"), Type::Text, 20}});
        w.addObject(QStringLiteral("Consulta Safras"), 5);
        w.addObject(QStringLiteral("Formulário Talhões"), -32768);
        w.addRow(lists, {Cell(QStringLiteral("Geada")), Cell(QStringLiteral("x"))});
        w.addRow(mine, {Cell(QStringLiteral("y"))});
        w.finish();
    }
    const oldfile::ConversionSummary s = oldfile::convertTo(jet, dir.filePath(QStringLiteral("novo.mdb")));
    QVERIFY(s.notConverted.contains(QStringLiteral("Anotacoes")));
    QVERIFY(s.notConverted.contains(QStringLiteral("TRL084.ANOTACAO")));
    QVERIFY(s.notConverted.contains(QStringLiteral("Consulta Safras")));
    QVERIFY(s.notConverted.contains(QStringLiteral("Formulário Talhões")));
    // Every schema table missing from the Jet file is created empty; TRL084 is the only one
    // present, hence one fewer than the whole schema.
    QVERIFY(s.createdEmpty.contains(QStringLiteral("TRL080")));
    QVERIFY(!s.createdEmpty.contains(QStringLiteral("TRL084")));
    QCOMPARE(int(s.createdEmpty.size()), int(store::schema::tables().size()) - 1);
    // lines() is the report shown to the user, and it must say in Portuguese what was left out.
    const QString lines = s.lines(jet).join(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("não convertido")) && lines.contains(QLatin1String("Anotacoes")), qPrintable(lines));
    auto db = store::Database::open(dir.filePath(QStringLiteral("novo.mdb")));
    // The converted file has to open for writing, not just for reading.
    QVERIFY(!db->isReadOnly());
}

void TestOldFile::inPlaceKeepsOriginalUnderFreeName()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        const int t = w.addTable(QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), Type::Text, 30}});
        w.addRow(t, {Cell(QStringLiteral("Feijão"))});
        w.finish();
    }
    QFile original(jet);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    // An earlier kept original is never overwritten.
    QFile earlier(dir.filePath(QStringLiteral("TERRAL-anterior.mdb")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("guardado antes");
    earlier.close();

    const oldfile::ConversionSummary s = oldfile::convertInPlace(jet);
    QCOMPARE(QFileInfo(s.kept).fileName(), QStringLiteral("TERRAL-anterior-2.mdb"));
    QFile kept(s.kept);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("guardado antes"));
    // After the in-place conversion, the name TERRAL.mdb holds our own file and no longer a Jet
    // one.
    QCOMPARE(oldfile::jetKind(jet), oldfile::JetKind::None);
    QCOMPARE(folderEntries(dir.path()), (QStringList{QStringLiteral("TERRAL-anterior-2.mdb"),
                                                     QStringLiteral("TERRAL-anterior.mdb"), QStringLiteral("TERRAL.mdb")}));
    auto db = store::Database::open(jet); // one name only: the kept original is a file of its own now
    QCOMPARE(stored(jet, QStringLiteral("SELECT DESCUL FROM TRL090")), QStringList{QStringLiteral("Feijão")});
}

void TestOldFile::truncatedFileRefused_data()
{
    // A positive count keeps that many 4096-byte pages, a negative one drops that many from the
    // end, and zero cuts 2048 bytes, half of the last page.
    QTest::addColumn<int>("pages"); // pages kept of the whole file
    QTest::newRow("header only") << 1;
    QTest::newRow("catalog cut") << 3;
    QTest::newRow("maps past the end") << -3;
    QTest::newRow("last page half") << 0;
}

void TestOldFile::truncatedFileRefused()
{
    QFETCH(int, pages);
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    int total = 0;
    {
        JetWriter w(jet);
        const int t = w.addTable(QStringLiteral("TRL084"), {{QStringLiteral("OCOTAL"), Type::Text, 50}});
        // 2000 rows give enough pages for every cut to land inside the file and not past its end.
        for (int i = 0; i < 2000; ++i)
            w.addRow(t, {Cell(QStringLiteral("Ocorrência %1").arg(i))});
        w.finish();
        total = w.pageCount();
    }
    QFile f(jet);
    // Examples: 1 keeps 4096 bytes, only the header page; -3 on a 40-page file keeps 37 pages, so
    // the page maps point past the end.
    const qint64 size = pages > 0 ? qint64(pages) * 4096 : pages < 0 ? qint64(total + pages) * 4096 : f.size() - 2048;
    QVERIFY(f.resize(size));
    const QByteArray before = contents(jet);
    // In a process of its own: the library ends the process on some damage.
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("converter")});
    QVERIFY(tool.waitForFinished(60000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // A normal exit with code 1 shows that the tool reported the damage rather than crashing or
    // being stopped.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    // Either wording is accepted, depending on where the damage is found.
    QVERIFY2(err.contains(QLatin1String("Nada foi")) || err.contains(QStringLiteral("não foi alterado")), qPrintable(err));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
    QCOMPARE(contents(jet), before);
}

void TestOldFile::terralDbConverts()
{
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        const int t = w.addTable(QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), Type::Text, 30}});
        w.addRow(t, {Cell(QStringLiteral("Sorgo"))});
        w.finish();
    }
    // Runs terral-db in the test folder and hands back its exit code, with its output and errors
    // when asked for.
    const auto run = [&](const QStringList &args, QString *out = nullptr, QString *err = nullptr) {
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(TERRAL_DB_TOOL), args);
        tool.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(tool.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    QString out, err;
    QCOMPARE(run({QStringLiteral("verificar")}, &out, &err), 1);
    // verificar on a Jet file must fail and point the user to the converter command.
    QVERIFY2(err.contains(QStringLiteral("versão anterior")) && err.contains(QLatin1String("terral-db converter")), qPrintable(err));

    // The source itself as the destination is refused, and the Jet file keeps its kind.
    QCOMPARE(run({QStringLiteral("converter"), QStringLiteral("--destino"), QStringLiteral("TERRAL.mdb")}, &out, &err), 1);
    QCOMPARE(oldfile::jetKind(jet), oldfile::JetKind::Jet4);

    // A separate destination converts while leaving the source in place as Jet.
    QCOMPARE(run({QStringLiteral("converter"), QStringLiteral("--destino"), QStringLiteral("outro.mdb")}, &out, &err), 0);
    QCOMPARE(oldfile::jetKind(jet), oldfile::JetKind::Jet4);
    QCOMPARE(stored(dir.filePath(QStringLiteral("outro.mdb")), QStringLiteral("SELECT DESCUL FROM TRL090")),
             QStringList{QStringLiteral("Sorgo")});

    QCOMPARE(run({QStringLiteral("converter")}, &out, &err), 0);
    // Without a destination the conversion works in place, prints the table and the name the
    // original is kept under, and reports its progress on standard error.
    QVERIFY2(out.contains(QLatin1String("TRL090")) && out.contains(QLatin1String("TERRAL-anterior.mdb")), qPrintable(out));
    QVERIFY2(err.contains(QLatin1String("Convertendo TRL090: 1 linha(s)")), qPrintable(err));
    QCOMPARE(run({QStringLiteral("verificar")}, &out, &err), 0);
    // terral-cli names the earlier version's file too and changes nothing.
    QFile::rename(dir.filePath(QStringLiteral("TERRAL.mdb")), dir.filePath(QStringLiteral("convertido.mdb")));
    QFile::rename(dir.filePath(QStringLiteral("TERRAL-anterior.mdb")), jet);
    const QByteArray jetBytes = contents(jet);
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(TERRAL_CLI_TOOL), {QStringLiteral("pesquisa"), QStringLiteral("talhoes"), QStringLiteral("--formato"), QStringLiteral("csv")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 1);
    const QString cliErr = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cliErr.contains(QStringLiteral("versão anterior")) && cliErr.contains(QLatin1String("terral-db converter")),
             qPrintable(cliErr));
    // terral-cli refuses the old file without touching a byte of it.
    QCOMPARE(contents(jet), jetBytes);
    QFile::remove(jet);
    QFile::rename(dir.filePath(QStringLiteral("convertido.mdb")), jet);
    // Converting our own file is refused.
    QCOMPARE(run({QStringLiteral("converter")}, &out, &err), 1);
}

// Every table of the demonstration farm written as the earlier version kept it, then converted:
// the converted file holds the same values in the same order as the farm stored directly, so
// every page, search and document shows the same.
void TestOldFile::demoFarmComesBackWhole()
{
    QTemporaryDir dir;
    QProcess demo;
    demo.setWorkingDirectory(dir.path());
    // The demo command writes the demonstration farm as TERRAL.mdb in the folder, which then
    // serves as the direct reference.
    demo.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("demo")});
    QVERIFY(demo.waitForFinished(120000));
    QCOMPARE(demo.exitCode(), 0);
    const QString direct = dir.filePath(QStringLiteral("TERRAL.mdb"));
    const QString jet = dir.filePath(QStringLiteral("antigo.mdb"));

    // writeFarmAsJet copies the direct farm into a Jet file and returns how many rows it wrote.
    const int rows = writeFarmAsJet(direct, jet);
    QVERIFY(rows > 100);
    const QString converted = dir.filePath(QStringLiteral("convertido.mdb"));
    oldfile::convertTo(jet, converted);
    for (const store::Table &t : store::schema::tables()) {
        const QStringList want = everyRow(direct, t);
        QCOMPARE(everyRow(converted, t), want);
        // mdb-export must find as many rows in each Jet table as the direct file holds, so the Jet
        // copy is whole before the conversion is trusted.
        QCOMPARE(::mdbExport(jet, QLatin1String(t.name)).size(), want.size());
    }
}

// Killed at any write or sync of the conversion, the folder holds the original under its name,
// or the whole converted file with the original kept; never neither, never a part of one. Run
// again, the conversion finishes from either state.
void TestOldFile::killedAnywhereLeavesOneWholeFile()
{
    // 3000 rows make the conversion long enough to have many writes and syncs to kill at.
    const auto writeFarm = [](const QString &file) {
        JetWriter w(file);
        const int t = w.addTable(QStringLiteral("TRL084"), {{QStringLiteral("OCOTAL"), Type::Text, 50}});
        for (int i = 0; i < 3000; ++i)
            w.addRow(t, {Cell(QStringLiteral("Ocorrência número %1").arg(i))});
        w.finish();
    };
    const auto drive = [](const QString &folder, const QStringList &extra, QString *out = nullptr) {
        QProcess driver;
        driver.start(QStringLiteral(TERRAL_KILL_DRIVER), QStringList{folder} + extra);
        driver.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(driver.readAllStandardOutput());
        // A killed driver counts as -1, apart from any exit code the conversion itself can give.
        return driver.exitStatus() == QProcess::CrashExit ? -1 : driver.exitCode();
    };
    QTemporaryDir counting;
    writeFarm(counting.filePath(QStringLiteral("TERRAL.mdb")));
    QString out;
    QCOMPARE(drive(counting.path(), {}, &out), 0);
    // The run without a kill point reports its total count of writes and syncs as the second word
    // of "escritas N".
    const int total = out.section(QLatin1Char(' '), 1).trimmed().toInt();
    QVERIFY2(total > 10, qPrintable(out));

    int killedBefore = 0, killedAfter = 0;
    // Kill points are spread evenly, about 25 of them: with 500 calls the step is 20, and with
    // fewer than 25 calls every call is tried.
    for (int point = 0; point < total; point += qMax(1, total / 25)) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
        writeFarm(file);
        const QByteArray original = contents(file);
        QCOMPARE(drive(dir.path(), {QString::number(point)}), -1);
        // Still Jet means the kill came before the switch: the original is untouched and nothing
        // is kept aside. Otherwise the converted file is complete and the original sits whole
        // under the kept name.
        if (oldfile::jetKind(file) == oldfile::JetKind::Jet4) {
            QCOMPARE(contents(file), original);
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("TERRAL-anterior.mdb"))));
            ++killedBefore;
        } else {
            QCOMPARE(contents(dir.filePath(QStringLiteral("TERRAL-anterior.mdb"))), original);
            QCOMPARE(stored(file, QStringLiteral("SELECT COUNT(*) FROM TRL084")), QStringList{QStringLiteral("3000")});
            ++killedAfter;
        }
        // Run again: a killed conversion's leftovers go, and the result is whole.
        QCOMPARE(drive(dir.path(), {}), oldfile::jetKind(file) == oldfile::JetKind::None ? 1 : 0);
        QCOMPARE(stored(file, QStringLiteral("SELECT COUNT(*) FROM TRL084")), QStringList{QStringLiteral("3000")});
        // No file with "convertendo" in its name may outlive the rerun.
        QVERIFY2(!folderEntries(dir.path()).join(QLatin1Char(' ')).contains(QLatin1String("convertendo")),
                 qPrintable(folderEntries(dir.path()).join(QLatin1Char(' '))));
    }
    // Only the killedBefore count is checked.
    QVERIFY(killedBefore > 10);
}

void TestOldFile::lockedFileRefused_data()
{
    QTest::addColumn<QString>("password");
    // A creation date of zero is tried along with a real one, so the result cannot depend on the
    // date.
    QTest::addColumn<double>("created");
    QTest::addColumn<quint32>("databaseKey");
    QTest::addColumn<QString>("says"); // empty: converted
    const double created = JetWriter::days(2004, 5, 3, 14, 20);
    QTest::newRow("senha") << QStringLiteral("segredo") << created << 0u << QStringLiteral("senha de banco de dados");
    QTest::newRow("senha de uma letra") << QStringLiteral("x") << 0.0 << 0u << QStringLiteral("senha de banco de dados");
    QTest::newRow("senha de 19 letras") << QStringLiteral("Fazenda São João 19") << created << 0u << QStringLiteral("senha");
    // Any nonzero key makes the file encoded, and the password stays empty so that only the
    // encoding is tested.
    QTest::newRow("codificado") << QString() << created << 0x5a17c3e1u << QStringLiteral("codificado");
    QTest::newRow("sem senha, com data") << QString() << created << 0u << QString();
    QTest::newRow("sem senha nem data") << QString() << 0.0 << 0u << QString();
}

// A database password or an encoded file is refused with its reason before anything is written;
// a file with neither converts, whatever its creation date.
void TestOldFile::lockedFileRefused()
{
    QFETCH(QString, password);
    QFETCH(double, created);
    QFETCH(quint32, databaseKey);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString jet = dir.filePath(QStringLiteral("TERRAL.mdb"));
    {
        JetWriter w(jet);
        w.setCreated(created);
        w.setPassword(password);
        w.setDatabaseKey(databaseKey);
        const int t = w.addTable(QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), Type::Text, 30}});
        w.addRow(t, {Cell(QStringLiteral("Sorgo"))});
        w.finish();
    }
    const QByteArray original = contents(jet);
    // Apart from its lock the file is whole: an independent reader finds the row.
    if (databaseKey == 0)
        QCOMPARE(::mdbExport(jet, QStringLiteral("TRL090")).size(), 1);
    // An empty expected message means the file must convert in place and keep its row.
    if (says.isEmpty()) {
        oldfile::convertInPlace(jet);
        QCOMPARE(stored(jet, QStringLiteral("SELECT DESCUL FROM TRL090")), QStringList{QStringLiteral("Sorgo")});
        return;
    }
    try {
        oldfile::convertInPlace(jet);
        QFAIL("a locked file was converted");
    } catch (const terral::Error &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    // The refusal comes before anything is written: only the original remains, unchanged.
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
    QCOMPARE(contents(jet), original);
}

void TestOldFile::randomFarmsGiveTheSameDocuments_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {11u, 12u, 13u, 14u})
        QTest::newRow(qPrintable(QStringLiteral("fazenda %1").arg(seed))) << seed;
}

// Random farms written as the earlier version kept them and converted give every row back, and
// every document terral-cli writes is the same, byte for byte, as from the farm stored directly.
void TestOldFile::randomFarmsGiveTheSameDocuments()
{
    QFETCH(quint32, seed);
    QTemporaryDir directDir, convertedDir;
    const QString direct = directDir.filePath(QStringLiteral("TERRAL.mdb"));
    // The random farm is written straight into our store, and it serves as the reference for every
    // comparison that follows.
    farmfixture::fillRandomFarm(*store::Database::create(direct), seed, 60);
    const QString jet = convertedDir.filePath(QStringLiteral("TERRAL.mdb"));
    QVERIFY(writeFarmAsJet(direct, jet) > 200);
    oldfile::convertInPlace(jet);
    // Every table must match row by row, in rowid order, before the documents are compared.
    for (const store::Table &t : store::schema::tables())
        QCOMPARE(everyRow(jet, t), everyRow(direct, t));

    struct Document {
        QStringList arguments;
        QString file;
    };
    std::vector<Document> documents;
    // Each report kind writes REL_HTML.HTML, and each search context writes REL_EXCEL.CSV.
    for (const char *kind : {"Planejamento da Safra", "Resultado da Safra", "Resultado da Lavoura", "Solicitação de Sementes",
                             "Solicitação de Fertilizantes", "Solicitação de Defensivo",
                             "Solicitação de Óleo e Outras Despesas"})
        documents.push_back({{QStringLiteral("relatorio"), QStringLiteral("--tipo"), QString::fromUtf8(kind)},
                             QStringLiteral("REL_HTML.HTML")});
    for (const char *context : {"TTalhoes", "THistorico", "TLavoura", "TSemente", "TFertilizante", "TDefensivo", "TOleo",
                                "TResultado"})
        documents.push_back({{QStringLiteral("pesquisa"), QStringLiteral("--contexto"), QLatin1String(context),
                              QStringLiteral("--formato"), QStringLiteral("csv")},
                             QStringLiteral("REL_EXCEL.CSV")});
    // A search that filters a date field by text checks that converted dates compare as the direct
    // ones do.
    documents.push_back({{QStringLiteral("pesquisa"), QStringLiteral("--contexto"), QStringLiteral("TSemente"),
                          QStringLiteral("--campo"), QStringLiteral("Data Inicio"), QStringLiteral("--texto"), QStringLiteral("/20"),
                          QStringLiteral("--formato"), QStringLiteral("html")},
                         QStringLiteral("REL_HTML.HTML")});
    for (const char *format : {"csv", "html"})
        documents.push_back({{QStringLiteral("economia"), QStringLiteral("--formato"), QLatin1String(format)},
                             QStringLiteral("REL_ECONOMIA.") + QString::fromLatin1(format).toUpper()});

    const auto write = [](const QString &folder, const Document &d) {
        // The output file is removed first, so a document left by an earlier command cannot pass
        // for this one.
        QFile::remove(QDir(folder).filePath(d.file));
        QProcess cli;
        cli.setWorkingDirectory(folder);
        cli.start(QStringLiteral(TERRAL_CLI_TOOL), d.arguments);
        cli.waitForFinished(120000);
        // Exit code, standard error and file bytes all go into the tuple, so the comparison below
        // demands that all three match.
        return std::make_tuple(cli.exitCode(), QString::fromUtf8(cli.readAllStandardError()),
                               contents(QDir(folder).filePath(d.file)));
    };
    for (const Document &d : documents) {
        const auto want = write(directDir.path(), d);
        const auto got = write(convertedDir.path(), d);
        // The reference run must succeed and write a real document, so two empty results cannot
        // pass as equal.
        QVERIFY2(std::get<0>(want) == 0 && std::get<2>(want).size() > 100,
                 qPrintable(d.arguments.join(QLatin1Char(' ')) + QLatin1Char(' ') + std::get<1>(want)));
        QVERIFY2(got == want, qPrintable(d.arguments.join(QLatin1Char(' '))));
    }
}

void TestOldFile::stopsWhereItCannotWrite_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("says");
    // The full disk and the read-only disk must each give their own message.
    QTest::newRow("disco cheio") << false << QStringLiteral("está cheio");
    QTest::newRow("disco só de leitura") << true << QStringLiteral("não permite gravação");
}

// A disk that fills up or refuses writes stops the conversion with its message; the folder holds
// the original alone, byte for byte, with no half-written file beside it.
void TestOldFile::stopsWhereItCannotWrite()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, says);
    // 4000 rows make the converted file larger than 64 KB, so half its size is still a real
    // shortfall.
    const auto writeFarm = [](const QString &file) {
        JetWriter w(file);
        const int t = w.addTable(QStringLiteral("TRL084"), {{QStringLiteral("OCOTAL"), Type::Text, 50}});
        for (int i = 0; i < 4000; ++i)
            w.addRow(t, {Cell(QStringLiteral("Ocorrência anotada número %1").arg(i))});
        w.finish();
    };
    const auto convert = [](const QString &folder, QString *err) {
        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("converter")});
        tool.waitForFinished(60000);
        *err = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitStatus() == QProcess::CrashExit ? -1 : tool.exitCode();
    };
    // The converted file's size on a roomy disk, so that the small one can hold the original only.
    QTemporaryDir roomy;
    writeFarm(roomy.filePath(QStringLiteral("TERRAL.mdb")));
    const qint64 originalSize = QFileInfo(roomy.filePath(QStringLiteral("TERRAL.mdb"))).size();
    QString err;
    QCOMPARE(convert(roomy.path(), &err), 0);
    const qint64 convertedSize = QFileInfo(roomy.filePath(QStringLiteral("TERRAL.mdb"))).size();
    // The size found here sets how small the disk may be; a tiny file would leave no margin for
    // the disk to run out.
    QVERIFY2(convertedSize > 64 * 1024, qPrintable(QString::number(convertedSize)));

    QTemporaryDir dir;
    // The disk holds the original plus half of the converted file, so the conversion runs out of
    // room partway. Being declared after dir, it is unmounted before the folder is removed.
    SmallDisk disk(dir.path(), originalSize + convertedSize / 2);
    QVERIFY2(disk.mounted(), "tmpfs could not be mounted");
    const QString file = dir.filePath(QStringLiteral("TERRAL.mdb"));
    writeFarm(file);
    const QByteArray original = contents(file);
    // The remount comes after the original is written, so the disk already holds the file it then
    // refuses to change.
    if (readOnly)
        QVERIFY(disk.makeReadOnly());

    QCOMPARE(convert(dir.path(), &err), 1);
    QVERIFY2(err.contains(says), qPrintable(err));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("TERRAL.mdb")});
    QCOMPARE(contents(file), original);
    // The original is still Jet, and no part of a converted file has replaced it.
    QCOMPARE(oldfile::jetKind(file), oldfile::JetKind::Jet4);
}

QTEST_GUILESS_MAIN(TestOldFile)
#include "tst_oldfile.moc"
