#include "store/database.h"
#include "core/messages.h"
#include "store/sqlite/sqliteengine.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sys/stat.h>

// The members of Database that know the file is SQLite's: opening, creating and the checks of the
// file and of what lies beside it.
namespace store {

namespace msg = terral::messages;
using sqlite::engineError;

namespace {

QString displayPath(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

sqlite3 *rawHandle(Engine &engine) { return static_cast<sqlite::SqliteEngine &>(engine).handle(); }

} // namespace

QString Database::resolvedPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

bool Database::isWritablePlace(const QString &path)
{
    const QFileInfo info(resolvedPath(path));
    return info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
}

namespace {

// Refuses, by what stat says and without opening it, anything but an existing regular file: a FIFO
// or a device named like the file could block or answer on being opened.
void checkKind(const QString &file, const QString &shown)
{
    const QFileInfo info(file);
    if (!info.exists())
        throw terral::Error(terral::Error::Code::NotOurs, msg::databaseMissing(shown));
    if (!info.isFile())
        throw terral::Error(terral::Error::Code::NotOurs, msg::databaseNotRegularFile(shown));
}

void checkHeaderBytes(const QByteArray &head, const QString &shown)
{
    if (head.size() == 100 && head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        throw terral::Error(terral::Error::Code::NotOurs, msg::databaseIsAccess(shown));
    throw terral::Error(terral::Error::Code::NotOurs, msg::databaseNotSqlite(shown));
}

quint32 bigEndian32(const QByteArray &b, qint64 at) { return qFromBigEndian<quint32>(b.constData() + at); }

} // namespace

// Returns the first 100 bytes, the file header. Opens nothing that could block.
QByteArray Database::checkHeader(const QString &path)
{
    const QString shown = displayPath(path);
    const QString file = resolvedPath(path);
    checkKind(file, shown);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw terral::Error(terral::Error::Code::Io, msg::databaseCannotOpen(shown, f.errorString()));
    const QByteArray head = f.read(100);
    checkHeaderBytes(head, shown);
    return head;
}

// A journal SQLite would play back into the file is applied only when it shows it is this file's:
// the same page size, and among its saved pages, in any of its segments, the first one, whose change
// counter is the file's or one behind it. Every program that changes an SQLite file saves the first
// page before the transaction ends, and ours before any page of the file is written; a journal
// without it (another tool's transaction cut short early, or another copy's) cannot be told apart,
// and is refused.
Database::JournalVerdict Database::judgeJournal(const QString &journalPath, const QByteArray &header)
{
    QFile journal(journalPath);
    if (!journal.open(QIODevice::ReadOnly))
        return JournalVerdict::Unreadable; // SQLite cannot read it either, and then reports the file as it finds it
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    const quint32 pageSizeField = qFromBigEndian<quint16>(header.constData() + 16);
    const quint32 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const qint64 recordSize = 4 + qint64(pageSize) + 4;
    const qint64 size = journal.size();
    qint64 segment = 0;
    bool anyRecord = false;
    // Segments follow one another at sector boundaries; each starts with the mark.
    for (int segments = 0; segment + 28 <= size && segments < 1000000; ++segments) {
        if (!journal.seek(segment))
            break;
        const QByteArray head = journal.read(28);
        if (head.size() < 28 || !head.startsWith(magic))
            break;
        const quint32 records = bigEndian32(head, 8);
        const quint32 sector = bigEndian32(head, 20);
        const quint32 journalPageSize = bigEndian32(head, 24);
        if (sector < 32 || sector > 65536 || (sector & (sector - 1)) != 0)
            break;
        if (records == 0)
            break; // the rest was never synced: SQLite plays nothing from here on
        if (journalPageSize != pageSize)
            return JournalVerdict::Stray;
        anyRecord = true;
        const qint64 count = records == 0xffffffffu ? (size - segment - sector) / recordSize : qint64(records);
        for (qint64 r = 0; r < count; ++r) {
            const qint64 at = segment + sector + r * recordSize;
            if (!journal.seek(at))
                break;
            const QByteArray number = journal.read(4);
            if (number.size() < 4)
                break;
            if (bigEndian32(number, 0) != 1)
                continue;
            if (!journal.seek(at + 4 + 24))
                return JournalVerdict::Own;
            const QByteArray counter = journal.read(4);
            if (counter.size() < 4)
                return JournalVerdict::Own;
            const quint32 saved = bigEndian32(counter, 0);
            const quint32 now = bigEndian32(header, 24);
            return now == saved || now == saved + 1 ? JournalVerdict::Own : JournalVerdict::Stray;
        }
        if (records == 0xffffffffu)
            break;
        const qint64 end = segment + sector + count * recordSize;
        segment = (end + sector - 1) / sector * sector;
    }
    return anyRecord ? JournalVerdict::Stray : JournalVerdict::Nothing;
}

bool Database::writerHoldsFile() const
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(rawHandle(engine()), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    int reserved = 0;
    return file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved != 0;
}

// A log or journal beside the file is applied to it by SQLite on the first read. Ours is the
// record of an interrupted post and must be applied; one left by another copy would write that
// copy's pages into this file. The rule:
//  - a "-wal" counts only when the file's header says it keeps such a log (bytes 18 and 19 = 2);
//    beside a rollback-journal file a non-empty "-wal" is refused;
//  - a "-journal" that SQLite would play back is applied only when judgeJournal finds it the
//    file's own, or while a live writer holds the file: that journal is its transaction's, which
//    SQLite never plays back, and the open waits for the writer like for a busy file;
//  - anything but a regular file under either name is refused (it could block the open).
// The files are looked for beside the file itself, links resolved, where SQLite looks for them.
// Refusing changes nothing: the person moves the stray file away and opens again.
void Database::checkCompanions(const QString &file, const QByteArray &header) const
{
    const QString shown = displayPath(m_path);
    const QString walPath = file + QLatin1String("-wal");
    const QFileInfo wal(walPath);
    if (wal.exists() || wal.isSymLink()) {
        const bool keepsLog = quint8(header[18]) == 2 && quint8(header[19]) == 2;
        if (!wal.isFile() || (!keepsLog && wal.size() > 0))
            throw terral::Error(terral::Error::Code::NotOurs, msg::strayWriteAheadLog(shown, displayPath(walPath)));
    }
    const QString journalPath = file + QLatin1String("-journal");
    const terral::Error stray(terral::Error::Code::NotOurs, msg::strayJournal(shown, displayPath(journalPath)));
    for (int look = 0; look < 50; ++look) {
        struct stat before {};
        if (::lstat(QFile::encodeName(journalPath).constData(), &before) != 0)
            return;
        if (!S_ISREG(before.st_mode))
            throw stray;
        if (judgeJournal(journalPath, header) != JournalVerdict::Stray)
            return;
        if (writerHoldsFile())
            return;
        // No writer now: the journal is what was read, unless a writer finished and began again
        // meanwhile; then look once more.
        struct stat after {};
        if (::lstat(QFile::encodeName(journalPath).constData(), &after) != 0)
            return;
        if (after.st_ino == before.st_ino && after.st_size == before.st_size
            && after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
            throw stray;
    }
    throw stray;
}

std::unique_ptr<Database> Database::open(const QString &path)
{
    // SQLite resolves links and finds the journal beside the file they lead to: so does every check.
    const QString file = resolvedPath(path);
    const QString shown = displayPath(path);
    checkKind(file, shown);
    // A file with several names (hard links) is only read: SQLite keeps the journal of a post beside
    // the name it was opened by, and a crash would leave the file, opened by another name, looking
    // damaged.
    struct stat st {};
    const int otherNames = ::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_nlink > 1 ? int(st.st_nlink) - 1 : 0;
    const bool writable = isWritablePlace(file) && otherNames == 0;
    sqlite3 *db = nullptr;
    // One thread uses the connection: SQLite need not lock on every call. Opening reads nothing.
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                   (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const terral::Error e = engineError(db ? sqlite3_extended_errcode(db) : rc,
                                 db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
                                 path, QString());
        sqlite3_close_v2(db);
        throw e;
    }
    std::unique_ptr<Database> d(new Database(std::make_unique<sqlite::SqliteEngine>(db, path), path));
    // The header is read through SQLite's own handle: closing a descriptor of our own on the file
    // would drop the locks another connection of this process holds on it.
    const QByteArray header = d->readHeader();
    checkHeaderBytes(header, shown);
    d->checkCompanions(file, header);
    d->m_readOnly = !writable || sqlite3_db_readonly(db, "main") == 1;
    d->m_otherNames = otherNames;
    d->configure();
    // Reading only, until the file is known to be TERRAL's.
    d->checkSchema();
    d->checkForeignObjects();
    if (!d->m_readOnly)
        d->useRollbackJournal();
    return d;
}

QByteArray Database::readHeader() const
{
    sqlite3_file *file = nullptr;
    QByteArray head(100, '\0');
    if (sqlite3_file_control(rawHandle(engine()), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return QByteArray();
    // A short file reads as its bytes followed by zeros: still enough to tell what it is.
    const int rc = file->pMethods->xRead(file, head.data(), int(head.size()), 0);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
        return head;
    throw engineError(rc, QString::fromUtf8(sqlite3_errstr(rc)), m_path);
}

std::unique_ptr<Database> Database::create(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw terral::Error(terral::Error::Code::NotOurs, msg::databaseExists(displayPath(path)));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw terral::Error(terral::Error::Code::Io, msg::databaseCannotCreate(displayPath(path), why));
    }
    std::unique_ptr<Database> d(new Database(std::make_unique<sqlite::SqliteEngine>(db, path), path));
    d->configure();
    d->useRollbackJournal();
    {
        Transaction t(*d);
        for (const QString &s : schema::createStatements())
            d->exec(s);
        d->createOrderIndexes();
        t.commit();
    }
    d->checkSchema();
    return d;
}

void Database::setWorkingCache(bool working)
{
    if (m_server)
        return; // the server keeps its own cache
    // Reports look up every planting's rows by index: keep a farm's pages in memory (32 MB at most).
    // Counting a table's pages needs none of that, and would fill it with pages no page shows.
    exec(working ? QStringLiteral("PRAGMA cache_size=-32768") : QStringLiteral("PRAGMA cache_size=-2000"));
}

void Database::configure()
{
    sqlite::applySafetySettings(rawHandle(engine()));
    setWorkingCache(true);
    static_cast<sqlite::SqliteEngine &>(engine()).addTextMatching();
}

// A rollback journal: each post is in the file itself once acknowledged, so a plain copy of the
// file holds it, and a folder that cannot be written still lets the file be read.
void Database::useRollbackJournal()
{
    {
        Statement mode(*this, QStringLiteral("PRAGMA journal_mode"));
        if (mode.step() && mode.value(0).s.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
            return;
    }
    char *err = nullptr;
    const int rc = sqlite3_exec(rawHandle(engine()), "PRAGMA journal_mode=DELETE", nullptr, nullptr, &err);
    sqlite3_free(err);
    // Another program with the file open keeps it in its log mode; the next open switches it.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
        throw lastError(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

static QStringList foreignObjects(Database &d)
{
    Statement st(d, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                   "ORDER BY type, name"));
    QStringList found;
    while (st.step())
        found << (st.value(0).s.compare(QLatin1String("trigger"), Qt::CaseInsensitive) == 0
                      ? msg::schemaTrigger(st.value(1).s)
                      : msg::schemaView(st.value(1).s));
    return found;
}

void Database::checkForeignObjects()
{
    const QStringList found = foreignObjects(*this);
    if (!found.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::foreignSchemaObjects(displayPath(m_path), found));
}

} // namespace store
