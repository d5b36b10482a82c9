#pragma once
#include "core/messages.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// What every fault test checks on the file afterwards, straight through SQLite, so that the
// checks do not lean on the store they are checking.
namespace faultcheck {

class RawFile
{
public:
    // vfs: nullptr for the default; the fault tests pass the plain one so that nothing is failed.
    explicit RawFile(const QString &path, bool writable = false, const char *vfs = nullptr)
    {
        m_ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                               writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, vfs)
               == SQLITE_OK;
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    bool isOpen() const { return m_ok; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    // Every row, its columns joined by "|"; a failure gives one line starting with "ERRO:".
    QStringList rows(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("ERRO: ") + error()};
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            out << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            out << QStringLiteral("ERRO: ") + error();
        return out;
    }
    bool exec(const QString &sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString integrity() const { return rows(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n')); }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

// The ways the store may name a file in a message.
inline QStringList namesOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.fileName(), info.absoluteFilePath(), QDir::toNativeSeparators(info.absoluteFilePath()), path};
}

enum class Failure { Io, Read, DiskFull, ReadOnly, Damaged, Busy };

// The store's own Portuguese text for this failure of this file, alone or after what was being done.
inline bool isStoreMessage(const QString &message, Failure failure, const QString &path)
{
    namespace msg = terral::messages;
    if (failure == Failure::Busy)
        return message.endsWith(msg::databaseBusy());
    for (const QString &name : namesOf(path)) {
        const QString expected = failure == Failure::Io         ? msg::ioError(name)
                                 : failure == Failure::Read     ? msg::readError(name)
                                 : failure == Failure::DiskFull ? msg::diskFull(name)
                                 : failure == Failure::ReadOnly ? msg::databaseReadOnly(name)
                                                                : msg::databaseDamaged(name);
        if (message.endsWith(expected))
            return true;
    }
    return false;
}

// SQLite's own English, which must never reach a person.
inline bool speaksSqlite(const QString &message)
{
    for (const char *english : {"disk I/O error", "database or disk is full", "malformed", "is locked",
                                "unable to open", "readonly database", "not a database", "no such table",
                                "constraint failed", "out of memory"})
        if (message.contains(QLatin1String(english), Qt::CaseInsensitive))
            return true;
    return false;
}

// A program run in a folder with a time limit: killed when it takes longer.
struct Run {
    bool finished = false;
    bool crashed = false;
    int exit = -1;
    QString said; // standard output, then standard error
};

inline Run runWithin(const QString &program, const QStringList &args, const QString &folder, int limitMs)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    Run r;
    r.finished = p.waitForFinished(limitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exit = r.crashed ? -1 : p.exitCode();
    r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

// The files of a folder, so that a test sees what was left behind.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace faultcheck
