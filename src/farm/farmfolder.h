#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

class QSettings;

namespace terral::farm {

// A farm is a working folder holding its TERRAL.mdb; its documents are written beside it.
QString databasePath(const QString &folder);
bool hasDatabase(const QString &folder);
// The name a farm is known by: absolute, links resolved where the folder exists.
QString canonicalFolder(const QString &folder);

enum class Start { Empty, Demo };
// Makes the folder when missing and a new TERRAL.mdb in it, empty or holding the demo farm. A
// folder that already holds one is refused; a failure leaves no database behind. Throws terral::Error.
void createFarm(const QString &folder, Start start);

// What the program remembers of the farms it opened, in its settings: the last five, newest first,
// and when each last had a backup.
class FarmMemory
{
public:
    static constexpr int kept = 5;
    explicit FarmMemory(QSettings &settings) : m_settings(settings) {}

    QStringList recent() const;
    // Puts the farm first. A farm seen for the first time starts its backup count from now, so a
    // new farm is not asked about a backup the day it is made.
    void remember(const QString &folder, const QDateTime &now);
    QDateTime lastBackup(const QString &folder) const;
    void recordBackup(const QString &folder, const QDateTime &when);

private:
    QSettings &m_settings;
};

} // namespace terral::farm
