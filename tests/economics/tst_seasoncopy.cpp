/*
 * Tests the season copy against a fresh SQLite file for each test, seeded from `farm` in init and
 * dropped in cleanup. Each test calls seasoncopy's preview, copy, checkedTarget or undo through a
 * store::Database. It then closes that connection and reads the file back through a separate
 * read-only sqlite3 connection. Refusals, failures and stops are checked by comparing the raw file
 * bytes before and after the call. Undo is checked to restore every data table exactly, and to
 * refuse once the copy or its source has changed since.
 */
#include "core/outputdocument.h"
#include "store/database.h"
#include "fixture.h"
#include "economics/seasoncopy.h"
#include "core/error.h"
#include <QTest>
#include <array>
#include <sqlite3.h>

using namespace terral;

namespace {

// Seed rows: three 23/24 plantings and one 22/23 planting that must never be copied, plus one
// 23/24 row in each of TRL150, TRL160 and TRL170 (the last one 'Cancelado'). There are also two
// TRL180 rows from different seasons and one TRL200 row. From 23/24 this gives 3 plantings and 3
// non-cancelled inputs (TRL150, TRL160, TRL180), or 4 inputs when cancelled ones are included.
const char *const farm =
    "INSERT INTO TRL100 VALUES ('23/24'), ('24/25');"
    "INSERT INTO TRL140 VALUES ('23/24','2023-10-01','T1','Soja','2024-02-29',100,50);"
    "INSERT INTO TRL140 VALUES ('23/24','2024-02-29','T2','Milho',NULL,80,40);"
    "INSERT INTO TRL140 VALUES ('23/24',NULL,'T3','Soja',NULL,NULL,NULL);"
    "INSERT INTO TRL140 VALUES ('22/23','2022-10-01','T1','Soja','2023-02-01',90,45);"
    "INSERT INTO TRL150 VALUES ('23/24','2023-09-20','T1','Soja','TMG',10,1,2,90,1200.5,'Plantado','Ana','Agro Sul');"
    "INSERT INTO TRL160 VALUES ('23/24','2023-10-10','T2','Milho','Ureia',10,2,3,800,'Recebido','Ana','Coop');"
    "INSERT INTO TRL170 VALUES ('23/24','2023-11-10','T1','Soja','Fungicida','X',10,1,1,30,450,'Cancelado','Ana','Coop');"
    "INSERT INTO TRL180 VALUES ('23/24','2023-10-02','T1','Soja','Plantio',10,200,'Trator',900,NULL,'Posto');"
    "INSERT INTO TRL180 VALUES ('22/23','2022-10-02','T1','Soja','Plantio',10,200,'Trator',700,'Utilizado','Posto');"
    "INSERT INTO TRL200 VALUES ('23/24','2024-03-01','T1','Soja','2024-03-01',95,52,'Coop',1);";

// Each result row becomes one string of cells joined by '|', with SQL NULL written as "NULL". REAL
// columns come back as text such as "100.0". If the prepare fails, st stays null, the loop never
// runs and an empty list is returned.
QStringList rows(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    QStringList out;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QStringLiteral("NULL")
                          : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class TestSeasonCopy : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void copiesPlantingsAndInputs();
    void yearsAndFilters_data();
    void yearsAndFilters();
    void refusals_data();
    void refusals();
    void failureMidwayWritesNothing();
    void stoppedWritesNothing_data();
    void stoppedWritesNothing();
    void withCancelled();
    void targetShapes_data();
    void targetShapes();
    void undoTakesBackOnlyAnUntouchedCopy_data();
    void undoTakesBackOnlyAnUntouchedCopy();
    void stoppedUndoRemovesNothing();

private:
    // Path of the database file inside the current work folder; all() runs a query on it through
    // rows().
    QString file() const { return m_work->file(QString::fromLatin1(store::Database::fileName)); }
    QStringList all(const char *sql) { return rows(file(), QString::fromLatin1(sql)); }
    // Recreated in init and reset in cleanup, so each test starts from the same seeded file.
    std::unique_ptr<testsupport::WorkFolder> m_work;
};

void TestSeasonCopy::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_work->exec(QString::fromLatin1(farm));
}

void TestSeasonCopy::cleanup() { m_work.reset(); }

void TestSeasonCopy::copiesPlantingsAndInputs()
{
    auto db = store::Database::open(file());
    // Fields in order: source season, target season, years to shift dates by, plot filter, crop
    // filter; a sixth field set to true also copies cancelled inputs.
    const seasoncopy::Request request{QStringLiteral("23/24"), QStringLiteral("25/26"), 2, {}, {}};
    // The preview only counts and writes nothing, as the empty TRL140 query below confirms. The
    // single cancelled input sits in the third slot of the four-slot array.
    const seasoncopy::Outcome preview = seasoncopy::preview(*db, request);
    QCOMPARE(preview.plantings, 3);
    // The cancelled pesticide stays behind, counted as such.
    QCOMPARE(preview.inputs, 3);
    QCOMPARE(preview.cancelled, (std::array<int, 4>{0, 0, 1, 0}));
    QVERIFY(preview.existing.isEmpty());
    QVERIFY(all("SELECT * FROM TRL140 WHERE CODSFR = '25/26'").isEmpty());

    // Counts match the preview: the same 3 plantings and 3 inputs, with the one cancelled row
    // reported separately.
    const seasoncopy::Outcome done = seasoncopy::copy(*db, request);
    QCOMPARE(done.plantings, 3);
    QCOMPARE(done.inputs, 3);
    QCOMPARE(done.cancelledTotal(), 1);
    // Closes the store connection so the checks read the file through rows()' own read-only
    // connection.
    db.reset();
    // Two years on 29/02/2024 is 28/02/2026; estimates kept; no start date stays none.
    QCOMPARE(all("SELECT * FROM TRL140 WHERE CODSFR = '25/26' ORDER BY rowid"),
             (QStringList{"25/26|2025-10-01|T1|Soja|2026-02-28|100.0|50.0", "25/26|2026-02-28|T2|Milho|NULL|80.0|40.0",
                          "25/26|NULL|T3|Soja|NULL|NULL|NULL"}));
    // Every input copied is planned, whatever it was, with its cost, quantities and supplier.
    QCOMPARE(all("SELECT * FROM TRL150 WHERE CODSFR = '25/26'"),
             QStringList{"25/26|2025-09-20|T1|Soja|TMG|10.0|1.0|2.0|90.0|1200.5|Planejado|Ana|Agro Sul"});
    QCOMPARE(all("SELECT DATAPL, DESFER, CUSFER, SITPLA, FORFER FROM TRL160 WHERE CODSFR = '25/26'"),
             QStringList{"2025-10-10|Ureia|800.0|Planejado|Coop"});
    // Nothing lands in TRL170, because its only source row is cancelled and the request did not
    // ask for cancelled inputs.
    QVERIFY(all("SELECT * FROM TRL170 WHERE CODSFR = '25/26'").isEmpty());
    QCOMPARE(all("SELECT DATAPL, CUSDIE, SITPLA FROM TRL180 WHERE CODSFR = '25/26'"),
             QStringList{"2025-10-02|900.0|Planejado"});
    // TRL200 rows are not copied at all.
    QVERIFY(all("SELECT * FROM TRL200 WHERE CODSFR = '25/26'").isEmpty());
    // The new target season is appended after the existing entries in the season list.
    QCOMPARE(all("SELECT CODSFR FROM TRL100 ORDER BY rowid"), (QStringList{"23/24", "24/25", "25/26"}));
    // The source season is as it was.
    QCOMPARE(all("SELECT COUNT(*) FROM TRL140 WHERE CODSFR = '23/24'"), QStringList{"3"});
    QCOMPARE(all("SELECT SITPLA FROM TRL150 WHERE CODSFR = '23/24'"), QStringList{"Plantado"});
}

void TestSeasonCopy::yearsAndFilters_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("crop");
    QTest::addColumn<QStringList>("plantings");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QStringList>("seasons");

    // Target 24/25 is already listed, so TRL100 gains nothing. One year takes 2024-02-29 to
    // 2025-02-28 and 2023-10-01 to 2024-10-01.
    QTest::newRow("one year, a season already listed")
        << "24/25" << 1 << "" << "" << QStringList{"2024-10-01|T1|Soja", "2025-02-28|T2|Milho", "NULL|T3|Soja"} << 3
        << QStringList{"23/24", "24/25"};
    // Four years from 2024-02-29 lands on 2028-02-29, a leap day again. The crop filter "milho"
    // matches "Milho" regardless of case and keeps only T2, whose one input is in TRL160.
    QTest::newRow("four years keep 29/02")
        << "27/28" << 4 << "" << "milho" << QStringList{"2028-02-29|T2|Milho"} << 1
        << QStringList{"23/24", "24/25", "27/28"};
    // Plot filter "1" matches T1 as part of the code. T1 has two non-cancelled inputs, in TRL150
    // and TRL180.
    QTest::newRow("plot filter anywhere in the code")
        << "26/27" << 1 << "1" << "" << QStringList{"2024-10-01|T1|Soja"} << 2 << QStringList{"23/24", "24/25", "26/27"};
    // The target is trimmed, so it is stored as "28/29". "t3" and "SOJA" match T3 / Soja ignoring
    // case; with zero years the dates stay as they are, and T3 has no inputs.
    QTest::newRow("no years, blanks around the target")
        << " 28/29\t" << 0 << "t3" << "SOJA" << QStringList{"NULL|T3|Soja"} << 0 << QStringList{"23/24", "24/25", "28/29"};
}

void TestSeasonCopy::yearsAndFilters()
{
    QFETCH(QString, target);
    QFETCH(int, years);
    QFETCH(QString, plot);
    QFETCH(QString, crop);
    QFETCH(QStringList, plantings);
    QFETCH(int, inputs);
    QFETCH(QStringList, seasons);
    auto db = store::Database::open(file());
    const seasoncopy::Outcome done = seasoncopy::copy(*db, {QStringLiteral("23/24"), target, years, plot, crop});
    QCOMPARE(done.plantings, int(plantings.size()));
    QCOMPARE(done.inputs, inputs);
    db.reset();
    // Queried with the trimmed target, because that is the code the copy stores.
    QCOMPARE(rows(file(), QStringLiteral("SELECT DATINI, CODTAL, DESCUL FROM TRL140 WHERE CODSFR = '%1' ORDER BY rowid")
                              .arg(target.trimmed())),
             plantings);
    QCOMPARE(all("SELECT CODSFR FROM TRL100 ORDER BY rowid"), seasons);
}

void TestSeasonCopy::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");

    // Two of the three target rows share a plot / crop pair with the source and are listed; T9 /
    // Soja has no counterpart and is not. The list reads T1 before T2, not in the order the rows
    // were inserted.
    QTest::newRow("keys in the target")
        << "INSERT INTO TRL140 VALUES ('24/25','2024-10-01','T2','Milho',NULL,1,1);"
           "INSERT INTO TRL140 VALUES ('24/25','2024-10-01','T1','Soja',NULL,1,1);"
           "INSERT INTO TRL140 VALUES ('24/25','2024-10-01','T9','Soja',NULL,1,1);"
        << "23/24" << "24/25"
        << "A safra \"24/25\" já tem estas lavouras (talhão / cultura), que não serão substituídas. Nada foi "
           "copiado.\n  T1 / Soja\n  T2 / Milho";
    QTest::newRow("same season") << "" << "23/24" << "23/24"
                                 << "A safra de destino \"23/24\" é a própria safra de origem. Nada foi copiado.";
    QTest::newRow("no target") << "" << "23/24" << "" << "Informe a safra de destino.";
    // Season "23" has no plantings, so the copy is refused even though the target is valid.
    QTest::newRow("nothing to copy") << "" << "23" << "24/25"
                                     << "A safra \"23\" não tem lavouras que atendam aos filtros. Nada foi copiado.";
    // The message quotes the target exactly as typed, blanks included.
    const QString shape = QStringLiteral("A safra de destino \"%1\" não é como as safras da fazenda. Informe um ano ou "
                                         "dois anos separados por \"/\", escritos como na lista de safras: \"23/24\". "
                                         "Nada foi copiado.");
    QTest::newRow("blanks only") << "" << "23/24" << "   " << "Informe a safra de destino.";
    QTest::newRow("any text") << "" << "23/24" << " abc " << shape.arg(" abc ");
    QTest::newRow("a year where seasons have two") << "" << "23/24" << "2025" << shape.arg("2025");
    QTest::newRow("four digits where seasons have two") << "" << "23/24" << "2025/2026" << shape.arg("2025/2026");
    // A 21-character target of digits only is refused with the same shape message.
    QTest::newRow("too wide") << "" << "23/24" << "123456789012345678901" << shape.arg("123456789012345678901");
    // The target is trimmed before being compared with the source, and the message quotes the
    // trimmed value.
    QTest::newRow("the source with blanks") << "" << "23/24" << " 23/24 "
                                            << "A safra de destino \"23/24\" é a própria safra de origem. Nada foi copiado.";
}

void TestSeasonCopy::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (!setup.isEmpty())
        m_work->exec(setup);
    // A refused copy must leave the file byte for byte as it was, compared after the connection is
    // closed.
    const QByteArray before = m_work->read(QString::fromLatin1(store::Database::fileName));
    auto db = store::Database::open(file());
    try {
        seasoncopy::copy(*db, {source, target, 1, {}, {}});
        QFAIL("copied");
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), message);
    }
    db.reset();
    QCOMPARE(m_work->read(QString::fromLatin1(store::Database::fileName)), before);
}

void TestSeasonCopy::failureMidwayWritesNothing()
{
    // The last input table refuses a date after 2029: plantings and the first inputs are written
    // before the refusal, and the transaction takes them back.
    m_work->exec("ALTER TABLE TRL180 RENAME TO OLD180;"
                 "CREATE TABLE TRL180 (CODSFR VARCHAR(20), DATAPL DATE CHECK (DATAPL < '2030-01-01'), "
                 "CODTAL VARCHAR(20), DESCUL VARCHAR(30), OPRREA VARCHAR(60), AREUTI REAL, CONLIT REAL, "
                 "EQPUTI VARCHAR(50), CUSDIE REAL, SITPLA VARCHAR(20), FOROLE VARCHAR(60));"
                 "INSERT INTO TRL180 SELECT * FROM OLD180; DROP TABLE OLD180;"
                 "CREATE INDEX TRL180_PLANTIO ON TRL180 (CODSFR, CODTAL, DESCUL);");
    const QStringList before = all("SELECT COUNT(*) FROM TRL140 UNION ALL SELECT COUNT(*) FROM TRL150 UNION ALL "
                                   "SELECT COUNT(*) FROM TRL100");
    auto db = store::Database::open(file());
    QVERIFY_THROWS_EXCEPTION(terral::Error, seasoncopy::copy(*db, {QStringLiteral("23/24"), QStringLiteral("30/31"), 7, {}, {}}));
    db.reset();
    QCOMPARE(all("SELECT COUNT(*) FROM TRL140 UNION ALL SELECT COUNT(*) FROM TRL150 UNION ALL "
                 "SELECT COUNT(*) FROM TRL100"),
             before);
    // No 30/31 row survives in TRL160 either, so the earlier input tables were rolled back as
    // well.
    QVERIFY(all("SELECT * FROM TRL160 WHERE CODSFR = '30/31'").isEmpty());
}

void TestSeasonCopy::stoppedWritesNothing_data()
{
    QTest::addColumn<int>("answersBeforeStop"); // questions answered "go on" before the stop
    // 0 stops at the first question asked; 2 and 4 let that many questions pass before stopping.
    QTest::newRow("before the inputs") << 0;
    QTest::newRow("between the input tables") << 2;
    QTest::newRow("just before the commit") << 4;
}

// Cancelar of the window stops the copy between tables or at the commit: the file as it was.
void TestSeasonCopy::stoppedWritesNothing()
{
    QFETCH(int, answersBeforeStop);
    const QByteArray before = m_work->read(QString::fromLatin1(store::Database::fileName));
    auto db = store::Database::open(file());
    int asked = 0;
    bool stopped = false;
    try {
        // The callback is asked at each checkpoint. It answers true for the first
        // answersBeforeStop calls and false after that, and false makes the copy throw
        // WorkStopped.
        seasoncopy::copy(*db, {QStringLiteral("23/24"), QStringLiteral("30/31"), 7, {}, {}},
                         [&] { return asked++ < answersBeforeStop; });
    } catch (const WorkStopped &) {
        stopped = true;
    }
    QVERIFY(stopped);
    // Exactly one more question than answered shows the copy asked nothing after the refused one.
    QCOMPARE(asked, answersBeforeStop + 1);
    db.reset();
    QCOMPARE(m_work->read(QString::fromLatin1(store::Database::fileName)), before);
}

void TestSeasonCopy::withCancelled()
{
    auto db = store::Database::open(file());
    // The sixth field brings the cancelled TRL170 row over as well. It is written as Planejado,
    // yet still counted in cancelled.
    const seasoncopy::Outcome done =
        seasoncopy::copy(*db, {QStringLiteral("23/24"), QStringLiteral("25/26"), 2, {}, {}, true});
    QCOMPARE(done.inputs, 4);
    QCOMPARE(done.cancelled, (std::array<int, 4>{0, 0, 1, 0}));
    db.reset();
    QCOMPARE(all("SELECT DATAPL, CUSFER, SITPLA FROM TRL170 WHERE CODSFR = '25/26'"),
             QStringList{"2025-11-10|450.0|Planejado"});
}

// The target must look like the farm's seasons; a farm with none of that form takes either form.
void TestSeasonCopy::targetShapes_data()
{
    QTest::addColumn<QString>("seasons");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("accepted"); // empty when refused
    QTest::newRow("two-digit pairs") << "'23/24'" << "25/26" << "25/26";
    QTest::newRow("four-digit pairs") << "'2023/2024'" << " 2025/2026 " << "2025/2026";
    QTest::newRow("four-digit pair among two-digit ones") << "'2023/2024'" << "25/26" << "";
    QTest::newRow("years alone") << "'2023'" << "2025" << "2025";
    QTest::newRow("either form on a farm of both") << "'2023', '23/24'" << "2025" << "2025";
    QTest::newRow("a farm without seasons") << "" << "2025/2026" << "2025/2026";
    QTest::newRow("odd seasons teach nothing") << "'safra velha'" << "25/26" << "25/26";
    QTest::newRow("three years") << "" << "2025/2026/2027" << "";
    QTest::newRow("letters") << "'23/24'" << "25/26a" << "";
    QTest::newRow("dash") << "'23/24'" << "25-26" << "";
}

void TestSeasonCopy::targetShapes()
{
    QFETCH(QString, seasons);
    QFETCH(QString, target);
    QFETCH(QString, accepted);
    // Replaces the season list with the row's seasons, or leaves it empty.
    m_work->exec(QStringLiteral("DELETE FROM TRL100;"));
    if (!seasons.isEmpty())
        m_work->exec(QStringLiteral("INSERT INTO TRL100 VALUES (%1);").arg(seasons.replace(QStringLiteral(", "), QStringLiteral("), ("))));
    auto db = store::Database::open(file());
    try {
        // An accepted target comes back trimmed: " 2025/2026 " yields "2025/2026".
        QCOMPARE(seasoncopy::checkedTarget(*db, target), accepted);
    } catch (const terral::Error &e) {
        // A throw is allowed only for rows expecting refusal, and it must be the shape message.
        QVERIFY2(accepted.isEmpty(), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("um ano ou dois anos separados por \"/\"")));
    }
}

// A copy taken back leaves the file as before it but for the season's name in the list; changed
// since, it stays whole and the refusal names the first row that differs.
void TestSeasonCopy::undoTakesBackOnlyAnUntouchedCopy_data()
{
    QTest::addColumn<bool>("withCancelled");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal"); // a part of it; empty when undone
    QTest::newRow("untouched") << false << "" << "";
    QTest::newRow("untouched, cancelled ones copied") << true << "" << "";
    // "linha" numbers here match rowids. The seed has two TRL180 rows, so the copy is the third;
    // TRL140 has four, so the copies are 5 to 7, T2's copy is 6 and an added planting becomes 8.
    QTest::newRow("a date moved") << false << "UPDATE TRL180 SET DATAPL = '2025-10-03' WHERE CODSFR = '25/26'"
                                  << "\"Óleo Diesel T1 / Soja\" (TRL180, linha 3)";
    QTest::newRow("a situation changed") << true << "UPDATE TRL170 SET SITPLA = 'Solicitado' WHERE CODSFR = '25/26'"
                                         << "\"Defensivos T1 / Soja\" (TRL170, linha 2)";
    QTest::newRow("an estimate changed") << false << "UPDATE TRL140 SET ESTSAC = 81 WHERE CODSFR = '25/26' AND CODTAL = 'T2'"
                                         << "\"Lavoura T2 / Milho\" (TRL140, linha 6)";
    QTest::newRow("a planting added") << false << "INSERT INTO TRL140 VALUES ('25/26',NULL,'T1','Soja',NULL,1,1)"
                                      << "\"Lavoura T1 / Soja\" (TRL140, linha 8)";
    QTest::newRow("the source changed") << false << "UPDATE TRL160 SET CUSFER = 1 WHERE CODSFR = '23/24'"
                                        << "\"Fertilizantes T2 / Milho\" (TRL160, linha 2)";
}

void TestSeasonCopy::undoTakesBackOnlyAnUntouchedCopy()
{
    QFETCH(bool, withCancelled);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    // Dumps all six data tables in rowid order, leaving out the season list.
    const auto everything = [this] {
        QStringList out;
        for (const char *table : {"TRL140", "TRL150", "TRL160", "TRL170", "TRL180", "TRL200"})
            out << rows(file(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
        return out;
    };
    const QStringList before = everything();
    // 10 seed rows: 4 in TRL140, 1 each in TRL150, TRL160 and TRL170, 2 in TRL180, 1 in TRL200.
    QCOMPARE(before.size(), 10);
    auto db = store::Database::open(file());
    seasoncopy::copy(*db, {QStringLiteral("23/24"), QStringLiteral("25/26"), 2, {}, {}, withCancelled});
    if (!change.isEmpty())
        m_work->exec(change);
    // A refused undo must leave these bytes unchanged, including any change just made.
    const QByteArray copied = m_work->read(QString::fromLatin1(store::Database::fileName));
    try {
        // The blanks around the target are trimmed. The result reports the source and years used
        // by the copy and how many rows it removed.
        const seasoncopy::Undone u = seasoncopy::undo(*db, QStringLiteral(" 25/26 "));
        QVERIFY2(refusal.isEmpty(), "undone");
        QCOMPARE(u.source, QStringLiteral("23/24"));
        QCOMPARE(u.years, 2);
        QCOMPARE(u.plantings, 3);
        QCOMPARE(u.inputs, withCancelled ? 4 : 3);
    } catch (const terral::Error &e) {
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
        QVERIFY(e.message().endsWith(QStringLiteral("Nada foi apagado.")));
        db.reset();
        QCOMPARE(m_work->read(QString::fromLatin1(store::Database::fileName)), copied);
        return;
    }
    db.reset();
    QCOMPARE(everything(), before);
    // Undo leaves 25/26 in the season list, the one difference from the file before the copy.
    QCOMPARE(all("SELECT CODSFR FROM TRL100 ORDER BY rowid"), (QStringList{"23/24", "24/25", "25/26"}));
}

// Cancelar of the window stops the undo at any of its steps, reading, weighing a source season,
// emptying a table or at the commit: the file byte for byte as the copy left it. Not stopped, the
// same undo then takes the copy back.
void TestSeasonCopy::stoppedUndoRemovesNothing()
{
    // Copies once, then retries the undo, allowing one more answered question each round until an
    // undo runs to the end. Every stopped round must leave the file identical to the copied bytes.
    auto db = store::Database::open(file());
    seasoncopy::copy(*db, {QStringLiteral("23/24"), QStringLiteral("25/26"), 2, {}, {}});
    db.reset();
    const QByteArray copied = m_work->read(QString::fromLatin1(store::Database::fileName));
    int steps = 0;
    for (int answersBeforeStop = 0;; ++answersBeforeStop) {
        db = store::Database::open(file());
        int asked = 0;
        try {
            const seasoncopy::Undone u =
                seasoncopy::undo(*db, QStringLiteral("25/26"), [&] { return asked++ < answersBeforeStop; });
            QCOMPARE(u.plantings, 3);
            QCOMPARE(u.inputs, 3);
            // Records how many questions a full, unstopped undo asked.
            steps = asked;
            break;
        } catch (const WorkStopped &) {
            QCOMPARE(asked, answersBeforeStop + 1);
        }
        db.reset();
        QVERIFY2(m_work->read(QString::fromLatin1(store::Database::fileName)) == copied,
                 qPrintable(QStringLiteral("stopped after %1 steps").arg(answersBeforeStop)));
    }
    db.reset();
    // The key tables read, a season weighed, the tables emptied, the commit.
    QVERIFY2(steps >= 5 + 1 + 5 + 1, qPrintable(QString::number(steps)));
    QVERIFY(all("SELECT * FROM TRL140 WHERE CODSFR = '25/26'").isEmpty());
    QVERIFY(all("SELECT * FROM TRL180 WHERE CODSFR = '25/26'").isEmpty());
}

// Runs the slots without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSeasonCopy)
#include "tst_seasoncopy.moc"
