/*
 * Locates, creates and remembers farm folders. A farm is found by the database file inside its
 * folder, and a new one starts empty or with one copy of the demo data. The settings keep the most
 * recent folders and, for each farm, its last backup time. Folders are compared in canonical form,
 * so one place reached by two spellings counts as one farm, both in the recent list and in the
 * per-farm keys.
 */
#include "farm/farmfolder.h"
#include "core/error.h"
#include "core/messages.h"
#include "farm/demofarm.h"
#include "store/database.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace terral::farm {

QString databasePath(const QString &folder) { return QDir(folder).filePath(QString::fromLatin1(store::Database::fileName)); }

bool hasDatabase(const QString &folder) { return QFileInfo(databasePath(folder)).isFile(); }

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist yet has no canonical path, so an empty result falls back to the
    // cleaned absolute path; e.g. a not-yet-made ./novas/../fazenda becomes <current
    // folder>/fazenda.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

void createFarm(const QString &folder, Start start)
{
    if (!QDir().mkpath(folder))
        throw Error(Error::Code::ReadOnly, messages::farmFolderNotMade(QDir::toNativeSeparators(folder)));
    const QString path = databasePath(folder);
    auto db = store::Database::create(path); // refuses an existing file
    if (start == Start::Empty)
        return;
    try {
        writeDemoFarm(*db, 1);
    } catch (...) {
        // The database is closed before its files are removed, so no handle holds them. Files with
        // the -journal, -wal and -shm suffixes go as well, and then the first error is rethrown.
        db.reset();
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}

namespace {
const QString recentKey = QStringLiteral("fazendas/recentes");

// Settings keys cannot hold every character a path can: a folder is known by its digest.
QString farmKey(const QString &folder, const char *what)
{
    const QByteArray digest = QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha1);
    // The SHA-1 hex digest is 40 characters, so every key looks like fazenda-<40 hex
    // digits>/copia, whatever the path holds.
    return QStringLiteral("fazenda-%1/%2").arg(QString::fromLatin1(digest.toHex()), QLatin1String(what));
}
} // namespace

QStringList FarmMemory::recent() const { return m_settings.value(recentKey).toStringList().mid(0, kept); }

void FarmMemory::remember(const QString &folder, const QDateTime &now)
{
    const QString canonical = canonicalFolder(folder);
    QStringList farms = recent();
    // recent() already trims to kept entries; removing the folder before prepending keeps it from
    // appearing twice in the list.
    farms.removeAll(canonical);
    farms.prepend(canonical);
    m_settings.setValue(recentKey, farms.mid(0, kept));
    if (!m_settings.contains(farmKey(canonical, "copia")))
        recordBackup(canonical, now);
    m_settings.sync();
}

QDateTime FarmMemory::lastBackup(const QString &folder) const
{
    return m_settings.value(farmKey(folder, "copia")).toDateTime();
}

void FarmMemory::recordBackup(const QString &folder, const QDateTime &when)
{
    m_settings.setValue(farmKey(folder, "copia"), when);
    m_settings.sync();
}

} // namespace terral::farm
