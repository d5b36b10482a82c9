/*
 * Decides where the program's data lives, and gives that choice back from an open Database. choose
 * prefers an explicit option, then a conexao line in the [banco] section of TERRAL.ini in the
 * folder, and otherwise falls back to the data file in that folder. open sends a server Location
 * to connect and any other to the file opener. location() rebuilds the same kind of Location, with
 * the server's password and user, that the database was opened from.
 */
#include "store/database.h"
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace store {

QString Database::configuredConnection(const QString &folder)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("TERRAL.ini")));
    // A missing or unreadable file means no configured connection, so choose falls back to the
    // data file.
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Read by hand: a connection string holds '=' and ',', which QSettings would take apart.
    QTextStream in(&ini);
    in.setEncoding(QStringConverter::Utf8);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section header ends the [banco] section; headers and the key are matched
            // ignoring case.
            inSection = line.compare(QLatin1String("[banco]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(QLatin1String("conexao"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // Only a value quoted at both ends loses its quotes; a lone quote stays part of the value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The first matching line wins; later ones are never read.
        return value;
    }
    return QString();
}

Location Database::choose(const QString &option, const QString &folder)
{
    if (!option.isEmpty())
        return {QString(), option, QString(), QString()};
    const QString configured = configuredConnection(folder);
    if (!configured.isEmpty())
        return {QString(), configured, QString(), QString()};
    return {QDir(folder).filePath(QString::fromLatin1(fileName)), QString(), QString(), QString()};
}

std::unique_ptr<Database> Database::open(const Location &location)
{
    return location.isServer() ? connect(location.connection, location.password, location.user) : open(location.file);
}

Location Database::location() const
{
    if (m_server)
        return {QString(), m_connection, m_password, m_user};
    return {m_path, QString(), QString(), QString()};
}

} // namespace store
