// Hostile files named TERRAL.mdb: damaged, truncated, foreign, a FIFO, carrying triggers or
// views, with a stale journal of another copy beside them. The store and `terral-db verificar`
// each run in a child process with a time limit: refused with a clear Portuguese message, no
// hang, no crash, and not one byte of the file or of what lies beside it changed.
#include "faultcheck.h"
#include "fixture.h"
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using faultcheck::RawFile;

namespace {

// Each child gets this long before runWithin kills it and reports it unfinished, which the test
// reads as a hang.
constexpr int limitMs = 15000;

using faultcheck::Run;

Run within(const QString &program, const QStringList &args, const QString &folder)
{
    return faultcheck::runWithin(program, args, folder, limitMs);
}

// Every entry of the folder with a digest of its bytes (a FIFO or folder by its kind only).
QStringList snapshot(const QString &folder)
{
    QStringList out;
    for (const QString &name : faultcheck::filesIn(folder)) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        // A FIFO is never opened here: opening one for reading waits for a writer.
        if (!info.isFile()) {
            out << name + (info.isDir() ? QLatin1String(" pasta") : QLatin1String(" especial"));
            continue;
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // One line per entry, its name then the SHA-256 of its bytes in hex; filesIn sorts by
        // name, so two snapshots of an unchanged folder compare equal line for line.
        out << name + QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// A failed check returns from this helper, not from the test, so the caller carries on after it.
void overwrite(const QString &file, qint64 at, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void runSql(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // sqlite3_open uses the default VFS and creates the file when it is missing, which the foreign
    // case relies on.
    const bool opened = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK;
    const bool done = opened && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Read before closing, since the message belongs to the connection.
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    QVERIFY2(done, qPrintable(why));
}

// A journal that another copy of the farm left in the middle of a change, as a hot journal.
QByteArray journalOfAnotherCopy(const QString &model, const QString &folder)
{
    const QString other = QDir(folder).filePath(QStringLiteral("outra-copia.mdb"));
    QFile::copy(model, other);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(other).constData(), &db);
    // With one page of cache, an update over every plot must spill changed pages before commit, so
    // the journal on disk holds original pages of a change still under way when it is read.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA cache_size=1; BEGIN;"
                     "UPDATE TRL080 SET LOCTAL = 'da outra cópia', LATTAL = 'x';",
                 nullptr, nullptr, nullptr);
    QFile j(other + QStringLiteral("-journal"));
    j.open(QIODevice::ReadOnly);
    const QByteArray bytes = j.readAll();
    // The rollback restores the other copy, which is then removed; only the journal's bytes leave
    // this function.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::remove(other);
    return bytes;
}

QByteArray walOfAnotherCopy(const QString &model, const QString &folder)
{
    const QString other = QDir(folder).filePath(QStringLiteral("outra-copia.mdb"));
    QFile::copy(model, other);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(other).constData(), &db);
    // With automatic checkpoints off, the DELETE lives only in the WAL; its bytes are read while
    // the connection is still open, before closing can checkpoint the WAL into the file and delete
    // it.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; DELETE FROM TRL080;", nullptr, nullptr,
                 nullptr);
    QFile w(other + QStringLiteral("-wal"));
    w.open(QIODevice::ReadOnly);
    const QByteArray bytes = w.readAll();
    sqlite3_close(db);
    // The empty suffix removes the copy itself.
    for (const char *s : {"", "-wal", "-shm"})
        QFile::remove(other + QLatin1String(s));
    return bytes;
}

} // namespace

class TstHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hostileFile_data();
    void hostileFile();

private:
    // Built once for every row; each case that starts from a sound farm copies this file.
    std::unique_ptr<testsupport::WorkFolder> m_model;
    QString m_modelFile;
};

void TstHostile::initTestCase()
{
    m_model = std::make_unique<testsupport::WorkFolder>();
    QString plots;
    // 300 plots with 80-character places, so the plots table spans several pages and both damage
    // and truncation land on its rows.
    for (int i = 1; i <= 300; ++i)
        plots += QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T%1', '%2');").arg(i).arg(QString(80, QLatin1Char('l')));
    m_model->exec(plots);
    // One file, whatever journal mode the store left it in: a plain rollback-journal file.
    m_model->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    m_modelFile = m_model->file(QStringLiteral("TERRAL.mdb"));
}

void TstHostile::hostileFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("verifySays"); // words of terral-db's report
    QTest::addColumn<QString>("storeNames");     // a word the store's refusal must hold; empty: any clear refusal
    QTest::addColumn<bool>("linked");            // opened through a symbolic link to the file in another folder

    // kind picks how hostileFile builds the file; rows sharing a kind differ only in being opened
    // through a link.
    QTest::newRow("damaged page") << "damaged" << QStringList{"tem problemas"} << QStringLiteral("danificado") << false;
    QTest::newRow("truncated") << "truncated" << QStringList{"tem problemas"} << QStringLiteral("danificado") << false;
    QTest::newRow("empty") << "empty" << QStringList{"não é um banco de dados SQLite 3"} << QString() << false;
    QTest::newRow("foreign SQLite") << "foreign" << QStringList{"A tabela TRL080 não existe"} << QStringLiteral("não existe") << false;
    QTest::newRow("Access file") << "access" << QStringList{"Access", "terral-db converter"} << QString() << false;
    QTest::newRow("FIFO") << "fifo" << QStringList{"não é um arquivo comum"} << QString() << false;
    QTest::newRow("folder") << "folder" << QStringList{"não é um arquivo comum"} << QString() << false;
    QTest::newRow("trigger") << "trigger" << QStringList{"gatilho", "apaga_talhoes"} << QStringLiteral("apaga_talhoes") << false;
    QTest::newRow("view") << "view" << QStringList{"visão", "resumo_safra"} << QStringLiteral("resumo_safra") << false;
    QTest::newRow("stale journal") << "journal" << QStringList{"TERRAL.mdb-journal"} << QString() << false;
    QTest::newRow("stale WAL") << "wal" << QStringList{"TERRAL.mdb-wal"} << QString() << false;

    // SQLite resolves the link and reads what lies beside the file it leads to: so must every check.
    QTest::newRow("stale journal through a link") << "journal" << QStringList{"TERRAL.mdb-journal", "real"}
                                                  << QStringLiteral("não pertence") << true;
    // No word is required of the store's refusal here: any refusal that does not speak SQLite's
    // English passes.
    QTest::newRow("stale WAL through a link") << "wal" << QStringList{"TERRAL.mdb-wal", "real"} << QString() << true;
    QTest::newRow("damaged through a link") << "damaged" << QStringList{"tem problemas"} << QStringLiteral("danificado")
                                            << true;
}

void TstHostile::hostileFile()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, verifySays);
    QFETCH(QString, storeNames);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    // With a link, the file lives in the subfolder real and the link is named TERRAL.mdb in dir
    // itself, so what lies beside the real file is in a folder other than the one opened.
    const QString place = linked ? dir.filePath(QStringLiteral("real")) : dir.path();
    QVERIFY(QDir().mkpath(place));
    const QString file = QDir(place).filePath(QStringLiteral("TERRAL.mdb"));
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading waits for a writer that never comes, which the time limit
        // turns into a hang.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
    } else if (kind == QLatin1String("folder")) {
        // mkpath on the file's own path makes a folder where the file should be.
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("access")) {
        // 4096 zero bytes with the Jet signature text written from offset 4, so only the start
        // looks like an Access file.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jet);
    } else if (kind == QLatin1String("foreign")) {
        // runSql creates this file fresh: a sound SQLite database that has none of the farm's
        // tables.
        runSql(file, QStringLiteral("CREATE TABLE clientes (nome TEXT); INSERT INTO clientes VALUES ('Ana')"));
    } else {
        QVERIFY(QFile::copy(m_modelFile, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const qint64 size = QFileInfo(file).size();
        if (kind == QLatin1String("damaged")) {
            // The plots table's first page: every read of the table meets it.
            RawFile raw(file);
            // rootpage counts from 1, so the page starts at (root − 1) × pageSize; e.g. root 3
            // with 4096-byte pages puts the 12 bytes at offset 8192, over that page's header.
            const qint64 root = raw.rows(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'TRL080'")).value(0).toLongLong();
            const qint64 pageSize = raw.rows(QStringLiteral("PRAGMA page_size")).value(0).toLongLong();
            // A root above 1 keeps the damage off page 1, which holds the schema.
            QVERIFY(root > 1 && pageSize > 0);
            overwrite(file, (root - 1) * pageSize, QByteArray(12, '\x5a'));
        }
        else if (kind == QLatin1String("truncated"))
            QVERIFY(QFile::resize(file, size / 2));
        else if (kind == QLatin1String("trigger"))
            runSql(file, QStringLiteral("CREATE TRIGGER apaga_talhoes AFTER INSERT ON TRL100 BEGIN DELETE FROM TRL080; END"));
        else if (kind == QLatin1String("view"))
            runSql(file, QStringLiteral("CREATE VIEW resumo_safra AS SELECT CODSFR FROM TRL140"));
        else if (kind == QLatin1String("journal")) {
            // Made from the model, not from this file, so the journal belongs to another copy
            // whose pages no longer match this one.
            const QByteArray journal = journalOfAnotherCopy(m_modelFile, dir.path());
            QVERIFY2(journal.size() > 512, "no journal was written");
            // This copy went on with its own work after the two parted.
            for (int day = 1; day <= 3; ++day)
                runSql(file, QStringLiteral("UPDATE TRL080 SET LOCTAL = 'dia %1 desta cópia'").arg(day));
            QFile j(file + QStringLiteral("-journal"));
            QVERIFY(j.open(QIODevice::WriteOnly));
            // Written beside the file under the name SQLite looks for, where a hot journal of this
            // file would lie.
            j.write(journal);
        } else if (kind == QLatin1String("wal")) {
            const QByteArray wal = walOfAnotherCopy(m_modelFile, dir.path());
            QVERIFY2(wal.size() > 32, "no WAL was written");
            QFile w(file + QStringLiteral("-wal"));
            QVERIFY(w.open(QIODevice::WriteOnly));
            // Likewise a WAL of the other copy, under the name SQLite looks for beside this file.
            w.write(wal);
        }
    }
    QString opening = file;
    if (linked) {
        // The link's target is relative, so it resolves from dir to real/TERRAL.mdb.
        opening = dir.filePath(QStringLiteral("TERRAL.mdb"));
        QVERIFY(QFile::link(QStringLiteral("real/TERRAL.mdb"), opening));
    }
    // Covers both folders when linked, since a check could change what lies beside the real file;
    // ::snapshot reaches the free function that this lambda's name hides.
    const auto snapshot = [&](const QString &folder) {
        return ::snapshot(folder) + (linked ? ::snapshot(place) : QStringList());
    };
    // Taken before any child runs; every later snapshot must equal it exactly.
    const QStringList before = snapshot(dir.path());

    const Run opened = within(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), opening}, dir.path());
    QVERIFY2(opened.finished, "the store hangs on this file");
    QVERIFY2(!opened.crashed, "the store crashes on this file");
    const QStringList afterOpen = snapshot(dir.path());
    // Exit 3 is the driver's refusal; if the file was accepted instead, the message also tells
    // whether the folder changed.
    QVERIFY2(opened.exit == 3, qPrintable(QStringLiteral("not refused: ") + opened.said
                                          + (afterOpen == before ? QString() : QStringLiteral(" and the file was changed"))));
    // The refusal must be the store's Portuguese, not SQLite's English.
    QVERIFY2(!faultcheck::speaksSqlite(opened.said), qPrintable(opened.said));
    if (!storeNames.isEmpty())
        QVERIFY2(opened.said.contains(storeNames), qPrintable(opened.said));
    // Refusing is not enough: the folder, link target included, must be exactly as before.
    QCOMPARE(snapshot(dir.path()), before);

    // Run from dir, the same working folder as the driver.
    const Run checked = within(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("verificar"), opening}, dir.path());
    QVERIFY2(checked.finished, "terral-db verificar hangs on this file");
    QVERIFY2(!checked.crashed, "terral-db verificar crashes on this file");
    // Exit 1 is taken as the tool's finding of a problem, and every word of this row must appear
    // in what it printed.
    QVERIFY2(checked.exit == 1, qPrintable(checked.said));
    for (const QString &word : verifySays)
        QVERIFY2(checked.said.contains(word), qPrintable(word + QLatin1String(" not in: ") + checked.said));
    QVERIFY2(!faultcheck::speaksSqlite(checked.said), qPrintable(checked.said));
    // The check, too, must leave the file and anything beside it, such as a stale journal,
    // untouched.
    QCOMPARE(snapshot(dir.path()), before);
}

// Runs without a GUI; the included moc file provides the Q_OBJECT code for this class defined in a
// .cpp.
QTEST_GUILESS_MAIN(TstHostile)
#include "tst_hostile.moc"
