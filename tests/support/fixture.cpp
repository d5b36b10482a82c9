/*
 * Test fixtures. WorkFolder makes a temporary folder the process's current directory while it
 * lives, creates an empty database file inside it, and restores the previous directory when
 * destroyed. LocaleGuard pins the value-text locale between its construction and destruction.
 */
#include "fixture.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace testsupport {

WorkFolder::WorkFolder() : m_previous(QDir::currentPath())
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    QDir::setCurrent(m_dir.path());
    store::Database::create(m_dir.filePath(QString::fromLatin1(store::Database::fileName)));
}

WorkFolder::~WorkFolder() { QDir::setCurrent(m_previous); }

void WorkFolder::exec(const QString &sql)
{
    // A fresh SQLite connection is opened and closed on each call; any failure aborts the whole
    // test run, showing SQLite's message and the SQL.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file(QString::fromLatin1(store::Database::fileName))).constData(), &db);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString why = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        qFatal("fixture SQL failed: %s\n%s", qPrintable(why), qPrintable(sql));
}

QByteArray WorkFolder::read(const QString &name) const
{
    QFile f(file(name));
    // A missing or unreadable file gives an empty array rather than a failure.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

LocaleGuard::LocaleGuard(const QLocale &locale) { store::valuetext::setLocale(locale); }
// nullopt hands value text back to the system locale.
LocaleGuard::~LocaleGuard() { store::valuetext::setLocale(std::nullopt); }

} // namespace testsupport
