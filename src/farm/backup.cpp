/*
 * Writes dated backup copies of a farm database, puts one back in place of the live file, and
 * decides when to offer a backup on closing. A restore first checks the copy and refuses to run
 * while a journal or WAL file sits beside the database. It then writes a fresh image of the copy
 * under a temporary name and swaps files with two renames. If the second rename fails, the first
 * is undone.
 */
#include "farm/backup.h"
#include "core/error.h"
#include "core/messages.h"
#include "store/databasefile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace terral::farm {

namespace {
// Absolute path in the platform's separators, so messages name the file as the user sees it.
QString shown(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

void renameOrThrow(const QString &from, const QString &to, const QString &copy)
{
    // std::rename leaves errno set for the message; the error names the copy being restored, not
    // the file being renamed.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(Error::Code::Io, messages::restoreFailed(shown(copy), qt_error_string(errno)));
}
} // namespace

QString backupFileName(const QDate &day)
{
    return QStringLiteral("TERRAL-%1.mdb").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString writeBackup(const QString &database, const QString &folder, const QDate &day)
{
    const QString destination = QDir(folder).filePath(backupFileName(day));
    store::databasefile::copy(database, destination);
    return destination;
}

QString restoreBackup(const QString &copy, const QString &database)
{
    const QFileInfo copyFile(copy);
    const QFileInfo databaseFile(database);
    // Canonical paths resolve links and relative parts, so the same file reached by two spellings
    // is still refused.
    if (copyFile.canonicalFilePath() == databaseFile.canonicalFilePath())
        throw Error(Error::Code::General, messages::restoreSameFile(shown(copy)));
    const store::databasefile::Inspection found = store::databasefile::inspect(copy);
    if (!found.problems.isEmpty())
        throw Error(Error::Code::NotOurs, messages::restoreRefused(shown(copy), found.problems));
    // A post cut short in the current file would be lost with its journal: the next open recovers it.
    if (QFileInfo::exists(database + QLatin1String("-journal")) || QFileInfo::exists(database + QLatin1String("-wal")))
        throw Error(Error::Code::Busy, messages::restoreJournalBeside(shown(database)));

    // The copy's consistent image first, beside the database, so the swap is two renames.
    const QString incoming = database + QLatin1String(".restaurando");
    // Clears leftovers of an interrupted earlier restore before the new image is written there.
    for (const char *suffix : {"", "-journal"})
        QFile::remove(incoming + QLatin1String(suffix));
    store::databasefile::copy(copy, incoming);

    const QString kept = databaseFile.dir().filePath(QString::fromLatin1(beforeRestoreFile));
    // With no database present there is nothing to keep, so only the second rename runs.
    const bool hadDatabase = databaseFile.exists();
    try {
        if (hadDatabase)
            renameOrThrow(database, kept, copy);
        try {
            renameOrThrow(incoming, database, copy);
        } catch (...) {
            // The new image could not take the database's place, so the original is renamed back
            // under its own name.
            if (hadDatabase)
                std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(database).constData());
            throw;
        }
    } catch (...) {
        // The staged image is dropped on any failure.
        QFile::remove(incoming);
        throw;
    }
    return kept;
}

bool backupDue(const QDateTime &lastBackup, const QDateTime &databaseChanged, const QDate &today)
{
    // A last backup that was never made (invalid time) never triggers the offer.
    if (!lastBackup.isValid())
        return false;
    // Example: last backup on the 1st, today the 9th gives 8 days, so the offer depends only on a
    // later change; exactly 7 days is not enough.
    return lastBackup.date().daysTo(today) > 7 && databaseChanged > lastBackup;
}

} // namespace terral::farm
