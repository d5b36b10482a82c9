#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace terral::farm {

// Backups of a farm's database: consistent copies named by the day, and putting one back.

// "TERRAL-AAAA-MM-DD.mdb": a folder of backups keeps one a day.
QString backupFileName(const QDate &day);

// Writes a consistent copy of `database` (open or not) into `folder` under the day's name, in one
// step under a temporary name; returns the copy's path. An existing copy of that day is never
// replaced. Throws terral::Error.
QString writeBackup(const QString &database, const QString &folder, const QDate &day);

// The current database is kept under this name beside it when a copy is restored.
constexpr const char *beforeRestoreFile = "TERRAL-antes-de-restaurar.mdb";

// Checks `copy` as terral-db verificar does and, when it is sound, puts a consistent copy of it in
// place of `database`, which is kept as beforeRestoreFile beside it (replacing an earlier one).
// Nothing may hold `database` open. A copy with problems, the database itself, or a step that
// fails throws terral::Error and leaves `database` as it was. Returns where the earlier one was kept.
QString restoreBackup(const QString &copy, const QString &database);

// Whether to offer a backup when the program closes: the last one more than seven days before
// today and the database changed after it.
bool backupDue(const QDateTime &lastBackup, const QDateTime &databaseChanged, const QDate &today);

} // namespace terral::farm
