#include "store/databasefile.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/sqlite/sqliteengine.h"
#include "store/schema.h"
#include "core/error.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store::databasefile {

namespace msg = terral::messages;

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// SQLite keeps its write lock on this byte of the file (the byte after the pending byte).
constexpr off_t reservedLockByte = 0x40000001;

// Another process holds a lock on this byte of the open file.
bool lockedByOthers(int fd, off_t byte)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Every connection that has a WAL file open keeps a read lock on this byte of its -shm file.
constexpr off_t walConnectionLockByte = 128;

bool walInUse(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path + QLatin1String("-shm")).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool used = lockedByOthers(fd, walConnectionLockByte);
    ::close(fd);
    return used;
}

struct Look {
    QByteArray header;     // first 100 bytes
    QString file;          // the file the name leads to, links resolved: its journals lie beside it
    QString leftover;      // a journal beside the file that no running writer owns, nor the file
    QString interrupted;   // the file's own journal of a transaction cut short, undone on the next open
    bool liveWriter = false; // another connection is writing right now
};

// A journal SQLite would play back into the file: one that begins with its mark. SQLite leaves
// a journal whose header it has zeroed lying about, and never applies it.
bool playable(const QString &path, const QByteArray &mark)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return f.read(mark.size()) == mark;
}

const QByteArray journalMark = QByteArray::fromHex("d9d505f920a163d7");

bool playableLog(const QString &path)
{
    return playable(path, QByteArray::fromHex("377f0682")) || playable(path, QByteArray::fromHex("377f0683"));
}

// Looks at the file through a descriptor that cannot block: a FIFO or a device named like a
// database must not hang the caller. Throws when it is not a regular SQLite file.
Look look(const QString &path)
{
    Look l;
    l.header = Database::checkHeader(path);
    l.file = Database::resolvedPath(path);
    const int fd = ::open(nativePath(l.file).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw terral::Error(terral::Error::Code::Io, msg::databaseCannotOpen(shown(path), QString::fromLocal8Bit(std::strerror(errno))));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const QString journal = l.file + QLatin1String("-journal"), wal = l.file + QLatin1String("-wal");
    if (playable(journal, journalMark)) {
        l.liveWriter = lockedByOthers(fd, reservedLockByte);
        if (!l.liveWriter) {
            switch (Database::judgeJournal(journal, l.header)) {
            case Database::JournalVerdict::Own: l.interrupted = journal; break;
            case Database::JournalVerdict::Nothing: break; // SQLite plays nothing back from it
            default: l.leftover = journal; break;
            }
        }
    } else if (playableLog(wal)) {
        l.liveWriter = walInUse(l.file);
        if (!l.liveWriter)
            l.leftover = wal;
    }
    return l;
}

bool inWalMode(const Look &l) { return l.header.size() >= 20 && (l.header[18] == 2 || l.header[19] == 2); }

bool writable(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return ::access(nativePath(path).constData(), W_OK) == 0 && ::access(nativePath(folder).constData(), W_OK) == 0;
}

constexpr qint64 patienceMs = 30000;

// A program that posts without pause leaves a reader only short gaps between its commits;
// SQLite's own wait backs off to 100 ms steps and misses them, so look often and briefly.
int waitForGap(void *timer, int tries)
{
    auto *started = static_cast<QElapsedTimer *>(timer);
    if (tries == 0)
        started->start();
    else if (started->hasExpired(patienceMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
    return 1;
}

// The store's settings, with a busy wait of its own: a check or a copy beside a program that
// posts without pause must find a gap between its commits.
void applySafeSettings(sqlite3 *db, QElapsedTimer *started)
{
    sqlite::applySafetySettings(db);
    sqlite3_busy_handler(db, waitForGap, started);
}

QString reason(int code, const QString &file)
{
    if ((code & 0xff) == SQLITE_CANTOPEN)
        return msg::cannotCreateIn(QFileInfo(file).absolutePath());
    return sqlite::engineError(code, QString::fromUtf8(sqlite3_errstr(code)), file).message();
}

class Connection
{
public:
    // Read only. Frozen: the file is read as it lies on disk, with no locks and no journal
    // applied or created; for a file nobody is writing.
    static Connection reader(const QString &path, bool frozen)
    {
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")
                               + (frozen ? "?immutable=1" : "?mode=ro");
        return Connection(path, uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    static Connection writer(const QString &path)
    {
        return Connection(path, nativePath(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }
    Connection(Connection &&other) noexcept
        : m_db(other.m_db), m_path(other.m_path), m_started(std::move(other.m_started))
    {
        other.m_db = nullptr;
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { sqlite3_close_v2(m_db); }

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(int code) const { throw terral::Error(reason(code, shown(m_path)), {}); }
    void exec(const char *sql) const
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(sqlite3_extended_errcode(m_db));
    }
    // Every row's columns joined by a space.
    QStringList rows(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            fail(sqlite3_extended_errcode(m_db));
        QStringList out;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            out << row.join(QLatin1Char(' '));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail(sqlite3_extended_errcode(m_db));
        return out;
    }
    // Closes now, so that a failure to finish writing is seen.
    void close()
    {
        const int rc = sqlite3_close(m_db);
        if (rc != SQLITE_OK)
            fail(rc);
        m_db = nullptr;
    }

private:
    Connection(const QString &path, const QByteArray &name, int flags) : m_path(path)
    {
        const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            fail(code);
        }
        sqlite3_extended_result_codes(m_db, 1);
        applySafeSettings(m_db, m_started.get());
    }

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unique_ptr<QElapsedTimer> m_started = std::make_unique<QElapsedTimer>();
};

void checkTables(const Connection &db, QStringList &problems)
{
    problems << schema::tableProblems([&db](const Table &t) {
        std::vector<schema::DeclaredColumn> found;
        for (const QString &name :
             db.rows(QStringLiteral("SELECT upper(name) FROM pragma_table_info('%1')").arg(QLatin1String(t.name))))
            found.push_back({name, QString(), false});
        return found;
    });
}

void syncPath(const QString &path, int flags)
{
    const int fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int why = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw terral::Error(why == ENOSPC ? msg::diskFull(shown(path)) : msg::ioError(shown(path)));
}

void removeWithSidecars(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

QString temporaryNameBeside(const QString &destination)
{
    for (;;) {
        const QString name = destination + QStringLiteral(".parcial-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

} // namespace

Inspection inspect(const QString &path)
{
    Inspection result;
    Look l;
    try {
        l = look(path);
    } catch (const terral::Error &e) {
        result.problems << e.message();
        return result;
    }
    result.readOnly = !writable(l.file);
    if (!l.leftover.isEmpty())
        result.problems << msg::leftoverJournal(shown(l.leftover));
    // A file cut short by a crash is checked as its next open will leave it: its own journal played
    // back on a copy of the two, the originals untouched.
    QTemporaryDir recovery;
    QString checked = l.file;
    if (!l.interrupted.isEmpty()) {
        result.interrupted = l.interrupted;
        checked = recovery.filePath(QStringLiteral("recuperado.mdb"));
        if (!recovery.isValid() || !QFile::copy(l.file, checked)
            || !QFile::copy(l.interrupted, checked + QLatin1String("-journal"))) {
            result.problems << msg::interruptedNotChecked(shown(l.file));
            return result;
        }
    }
    // A WAL file read through a read-only connection would leave its -wal and -shm behind.
    const bool frozen = !l.leftover.isEmpty() || (inWalMode(l) && !l.liveWriter);
    try {
        const Connection db = l.interrupted.isEmpty() ? Connection::reader(checked, frozen) : Connection::writer(checked);
        for (const QString &line : db.rows(QStringLiteral("PRAGMA integrity_check")))
            if (line != QLatin1String("ok"))
                result.problems << msg::integrityProblem(line);
        checkTables(db, result.problems);
        for (const QString &row : db.rows(QStringLiteral(
                 "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view') ORDER BY type, name"))) {
            const QString name = row.section(QLatin1Char(' '), 1);
            result.problems << (row.startsWith(QLatin1String("trigger")) ? msg::foreignTrigger(name)
                                                                          : msg::foreignView(name));
        }
    } catch (const terral::Error &e) {
        result.problems << e.message();
    }
    return result;
}

// Leftovers of an earlier copy to the same destination that was stopped before it could clean
// up (killed, or the machine went down): its temporary file and that file's journal. One that a
// running copy still writes is locked or was written a moment ago, and is left alone.
static void removeAbandonedCopies(const QString &destination)
{
    const QFileInfo info(destination);
    const QDir folder = info.absoluteDir();
    static const QRegularExpression ours(QStringLiteral("^%1\\.parcial-[0-9a-f]{8}(-journal)?$")
                                             .arg(QRegularExpression::escape(info.fileName())));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!ours.match(name).hasMatch() || name.endsWith(QLatin1String("-journal")))
            continue;
        const QString temporary = folder.filePath(name);
        struct stat st {};
        if (::lstat(nativePath(temporary).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (QFileInfo(temporary).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        const int fd = ::open(nativePath(temporary).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool held = lockedByOthers(fd, reservedLockByte) || lockedByOthers(fd, reservedLockByte - 1);
        ::close(fd);
        if (!held)
            removeWithSidecars(temporary);
    }
    // A journal whose temporary file is gone has nothing left to belong to.
    for (const QString &name : names)
        if (ours.match(name).hasMatch() && name.endsWith(QLatin1String("-journal"))
            && !QFileInfo::exists(folder.filePath(name.chopped(8))))
            QFile::remove(folder.filePath(name));
}

void copy(const QString &source, const QString &destination)
{
    if (destination.isEmpty())
        throw terral::Error(msg::copyDestinationMissing());
    const QString target = shown(destination);
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw terral::Error(msg::copyDestinationExists(target));
    const Look l = look(source);
    if (!l.leftover.isEmpty())
        throw terral::Error(msg::copyFailed(target, msg::leftoverJournal(shown(l.leftover))));
    if (!l.interrupted.isEmpty())
        throw terral::Error(msg::copyFailed(target, msg::interruptedCopy(shown(l.interrupted))));
    removeAbandonedCopies(destination);
    const Connection from = Connection::reader(l.file, inWalMode(l) && !l.liveWriter);

    const QString temporary = temporaryNameBeside(destination);
    try {
        Connection to = Connection::writer(temporary);
        to.exec("PRAGMA journal_mode=DELETE");
        to.exec("PRAGMA synchronous=FULL");
        // One read transaction for the whole copy: a writer waits for it instead of restarting it.
        from.exec("BEGIN");
        from.rows(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
        if (!backup)
            to.fail(sqlite3_extended_errcode(to.handle()));
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        sqlite3_exec(from.handle(), "COMMIT", nullptr, nullptr, nullptr);
        if (stepped != SQLITE_DONE)
            to.fail(stepped);
        if (finished != SQLITE_OK)
            to.fail(finished);
        to.close();
        syncPath(temporary, O_RDONLY);
        if (!QFile::rename(temporary, destination))
            throw terral::Error(QFileInfo::exists(destination) ? msg::copyDestinationExists(target)
                                                       : msg::ioError(target));
        syncPath(QFileInfo(destination).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (const terral::Error &e) {
        removeWithSidecars(temporary);
        if (e.message().startsWith(msg::copyDestinationExists(target)))
            throw;
        throw terral::Error(msg::copyFailed(target, e.message()));
    } catch (...) {
        removeWithSidecars(temporary);
        throw;
    }
}

} // namespace store::databasefile
