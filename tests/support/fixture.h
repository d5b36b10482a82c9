#pragma once
#include "store/database.h"
#include "store/value.h"
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A temporary working folder holding a fresh, empty TERRAL.mdb; the process works in it
// while the fixture lives.
class WorkFolder
{
public:
    WorkFolder();
    ~WorkFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Runs SQL on the database file directly (as another SQLite tool would); fails the test on error.
    void exec(const QString &sql);
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Pins the value-text locale for a test's life.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale);
    ~LocaleGuard();
};

inline QLocale ptBR() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }
inline QLocale enUS() { return QLocale(QLocale::English, QLocale::UnitedStates); }

} // namespace testsupport
