// The window on a cooperative's server: a farm folder whose TERRAL.ini names the server, or
// --banco, opens the server's data with the server in the title; what belongs to a file (the old
// Access question, backups from the window) stays away from it.
#include "serverfixture.h"
#include "fakes.h"
#include "app/farmshell.h"
#include "app/mainwindow.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/store.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeIni(const QString &folder, const QString &connection)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("TERRAL.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[banco]\nconexao=" + connection.toUtf8() + "\n");
}

} // namespace

class ShellServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(testsupport::emptyServer());
        store::Database::createOnServer(testsupport::serverConnection());
        QVERIFY(testsupport::serverExec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Sorgo do servidor')")));
    }
    void folderNamingTheServerOpensIt_data();
    void folderNamingTheServerOpensIt();
    void backupsAreTheAdministrators();
};

void ShellServer::folderNamingTheServerOpensIt_data()
{
    QTest::addColumn<bool>("byOption");
    QTest::newRow("TERRAL.ini") << false;
    QTest::newRow("--banco") << true;
}

// No TERRAL.mdb in the folder, yet no new farm is offered: the data is the server's.
void ShellServer::folderNamingTheServerOpensIt()
{
    QFETCH(bool, byOption);
    testsupport::Fakes fakes;
    QTemporaryDir root;
    QSettings settings(root.filePath(QStringLiteral("programa.ini")), QSettings::IniFormat);
    const QString folder = root.filePath(QStringLiteral("cooperativa"));
    QVERIFY(QDir().mkpath(folder));
    if (!byOption)
        writeIni(folder, testsupport::serverConnection());
    const QString previous = QDir::currentPath();
    {
        terral::FarmShell shell(settings);
        if (byOption)
            shell.setServerOption(testsupport::serverConnection());
        QVERIFY(shell.start(folder, true));
        QCOMPARE(fakes.messages->asked, QStringList());
        QVERIFY(shell.store()->database().isServer());
        QCOMPARE(shell.store()->table(QStringLiteral("TRL090")).rowCount(), 1);
        const QString title = shell.window()->windowTitle();
        QVERIFY2(title.startsWith(shell.store()->database().displayName() + QStringLiteral(" — ")), qPrintable(title));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("TERRAL.mdb"))));
    }
    QDir::setCurrent(previous);
}

void ShellServer::backupsAreTheAdministrators()
{
    testsupport::Fakes fakes;
    QTemporaryDir root;
    QSettings settings(root.filePath(QStringLiteral("programa.ini")), QSettings::IniFormat);
    writeIni(root.path(), testsupport::serverConnection());
    const QString previous = QDir::currentPath();
    {
        terral::FarmShell shell(settings);
        QVERIFY(shell.start(root.path(), true));
        fakes.files->folders << root.filePath(QStringLiteral("copias"));
        QVERIFY(!shell.backUp());
        QCOMPARE(fakes.messages->informs.size(), 1);
        QVERIFY2(fakes.messages->informs[0].contains(QLatin1String("pg_dump")), qPrintable(fakes.messages->informs[0]));
        QVERIFY(!QDir(root.filePath(QStringLiteral("copias"))).exists());
        // Closing asks no backup of a file that is not there.
        QVERIFY(shell.window()->close());
        QCOMPARE(fakes.messages->asked, QStringList());
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(ShellServer)
#include "shell_server.moc"
