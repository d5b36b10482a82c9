// The window on a cooperative's server: a farm folder whose TERRAL.ini names the server, or
// --banco, opens the server's data with the server in the title; what belongs to a file (the old
// Access question, backups from the window) stays away from it.
#include "serverfixture.h"
#include "fakes.h"
#include "app/farmshell.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include <QLineEdit>
#include "core/messages.h"
#include "store/database.h"
#include "store/store.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes TERRAL.ini in the given folder by hand: a [banco] section whose conexao key holds the
// connection string.
void writeIni(const QString &folder, const QString &connection)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("TERRAL.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[banco]\nconexao=" + connection.toUtf8() + "\n");
}

// The login dialog as a person uses it: types the two edits and confirms.
class TypedLogin : public terral::LoginDialog
{
public:
    // Set by the test before start; showModal copies them into the edits named Edit1 and
    // MaskEdit1.
    QString user, password;
    // Counts showModal calls, so a test can check the dialog came up exactly once, also when the
    // server refuses the pair.
    int shown = 0;
    void showModal() override
    {
        ++shown;
        findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(user);
        findChild<QLineEdit *>(QStringLiteral("MaskEdit1"))->setText(password);
        // Confirms at once, so start never waits on a person.
        confirm();
    }
};

} // namespace

class ShellServer : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: an empty database, the program's schema created on it and one TRL090
    // row, so the shell's reading of the server shows as a count of exactly one.
    void init()
    {
        QVERIFY(testsupport::emptyServer());
        store::Database::createOnServer(testsupport::serverConnection());
        QVERIFY(testsupport::serverExec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Sorgo do servidor')")));
    }
    void folderNamingTheServerOpensIt_data();
    void folderNamingTheServerOpensIt();
    void backupsAreTheAdministrators();
    void loginOnTheServer_data();
    void loginOnTheServer();
    void readerSeesWhyInTheTitle();
    // Roles live in the cluster, not in the public schema, so emptying the schema in init does not
    // remove the roles the login tests create; they are dropped once at the end.
    void cleanupTestCase() { QVERIFY(testsupport::serverExec(QStringLiteral("DROP ROLE IF EXISTS janela_editor, janela_leitor"))); }
};

void ShellServer::folderNamingTheServerOpensIt_data()
{
    // Both rows run the same checks; only the way the server is named differs, the ini file in the
    // folder or the option set on the shell.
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
    // The program's settings go to a file in the temporary folder, so a person's own settings are
    // neither read nor written.
    QSettings settings(root.filePath(QStringLiteral("programa.ini")), QSettings::IniFormat);
    const QString folder = root.filePath(QStringLiteral("cooperativa"));
    QVERIFY(QDir().mkpath(folder));
    if (!byOption)
        writeIni(folder, testsupport::serverConnection());
    // Restored after the shell's block, so a change of working folder made while the shell ran
    // does not reach later tests.
    const QString previous = QDir::currentPath();
    {
        // Inside its own block so the shell and its window are destroyed before the working folder
        // is restored.
        terral::FarmShell shell(settings);
        if (byOption)
            shell.setServerOption(testsupport::serverConnection());
        QVERIFY(shell.start(folder, true));
        // No question of any kind was asked, neither the new-farm offer nor the Access question.
        QCOMPARE(fakes.messages->asked, QStringList());
        QVERIFY(shell.store()->database().isServer());
        QCOMPARE(shell.store()->table(QStringLiteral("TRL090")).rowCount(), 1);
        const QString title = shell.window()->windowTitle();
        // The title begins with the server's display name followed by " — ".
        QVERIFY2(title.startsWith(shell.store()->database().displayName() + QStringLiteral(" — ")), qPrintable(title));
        // Opening the server leaves no TERRAL.mdb behind in the folder.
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
        // The folder a person would pick for the copies; backUp must refuse before creating it.
        fakes.files->folders << root.filePath(QStringLiteral("copias"));
        QVERIFY(!shell.backUp());
        QCOMPARE(fakes.messages->informs.size(), 1);
        // The single message names pg_dump, the server's own backup tool.
        QVERIFY2(fakes.messages->informs[0].contains(QLatin1String("pg_dump")), qPrintable(fakes.messages->informs[0]));
        QVERIFY(!QDir(root.filePath(QStringLiteral("copias"))).exists());
        // Closing asks no backup of a file that is not there.
        QVERIFY(shell.window()->close());
        QCOMPARE(fakes.messages->asked, QStringList());
    }
    QDir::setCurrent(previous);
}

void ShellServer::loginOnTheServer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    // Only the first row has the role and password the test creates; the second has that role with
    // a shorter password, the third a role that does not exist.
    QTest::newRow("the right pair") << "janela_editor" << "plantio direto" << true;
    QTest::newRow("a wrong password") << "janela_editor" << "plantio" << false;
    QTest::newRow("no such role") << "ninguem" << "plantio direto" << false;
}

// No password file: the login dialog asks, once, and what is typed goes to the server in place of
// the connection's own user. The property's user and password (EMP001) are not asked on a server.
void ShellServer::loginOnTheServer()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    // Points libpq's password file at a path that does not exist, so no stored password can answer
    // for the connection and the typed one is needed.
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    // The role is made a member of terral_editor so it may write; the EMP001 row gives the farm
    // its own user and password, which a server login must not ask for.
    QVERIFY(testsupport::serverExec(
        QStringLiteral("DROP ROLE IF EXISTS janela_editor; CREATE ROLE janela_editor LOGIN PASSWORD 'plantio direto' IN ROLE terral_editor;"
                       "INSERT INTO EMP001 (NOMEMP, USUSIS, SENUSU) VALUES ('Fazenda', 'dono', 'segredo')")));
    testsupport::Fakes fakes;
    QTemporaryDir root;
    QSettings settings(root.filePath(QStringLiteral("programa.ini")), QSettings::IniFormat);
    const QString previous = QDir::currentPath();
    {
        TypedLogin login;
        login.user = user;
        login.password = password;
        terral::FarmShell shell(settings);
        shell.setServerLogin(&login);
        // The option names a role that does not exist, so only the user typed in the dialog can
        // open the server.
        shell.setServerOption(testsupport::serverConnection() + QStringLiteral(" user=quem_nao_existe"));
        QCOMPARE(shell.start(root.path(), true), opens);
        // Shown once whether or not the server accepts the pair: a refusal does not bring the
        // dialog back.
        QCOMPARE(login.shown, 1);
        if (opens) {
            QVERIFY(!shell.store()->database().isReadOnly());
            QCOMPARE(shell.store()->table(QStringLiteral("TRL090")).rowCount(), 1);
            // Showing the window for the first time does not ask for the login again.
            shell.window()->showFirstTime();
            QCOMPARE(login.shown, 1);
            QVERIFY(shell.window()->isVisible());
            QCOMPARE(fakes.messages->errors, QStringList());
            QCOMPARE(fakes.messages->informs, QStringList());
        } else {
            // The one error names the host and database of the test server's connection, localhost
            // and terral, and no window was made.
            QCOMPARE(fakes.messages->errors,
                     QStringList{terral::messages::serverTypedLoginRefused(QStringLiteral("localhost"), QStringLiteral("terral"))});
            QVERIFY(!shell.window());
        }
    }
    QDir::setCurrent(previous);
    // Unset so later tests in this process use libpq's default password file again.
    qunsetenv("PGPASSFILE");
}

void ShellServer::readerSeesWhyInTheTitle()
{
    // As in loginOnTheServer, no password file: the typed password is the one sent.
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    // The reader role belongs to terral_leitor, so its session on the server is read-only.
    QVERIFY(testsupport::serverExec(QStringLiteral(
        "DROP ROLE IF EXISTS janela_leitor; CREATE ROLE janela_leitor LOGIN PASSWORD 'só olho' IN ROLE terral_leitor")));
    testsupport::Fakes fakes;
    QTemporaryDir root;
    QSettings settings(root.filePath(QStringLiteral("programa.ini")), QSettings::IniFormat);
    const QString previous = QDir::currentPath();
    {
        TypedLogin login;
        login.user = QStringLiteral("janela_leitor");
        login.password = QStringLiteral("só olho");
        terral::FarmShell shell(settings);
        shell.setServerLogin(&login);
        shell.setServerOption(testsupport::serverConnection() + QStringLiteral(" user=janela_leitor"));
        QVERIFY(shell.start(root.path(), true));
        QVERIFY(shell.store()->database().isReadOnly());
        const QString title = shell.window()->windowTitle();
        // The title starts with the read-only form built from "localhost/terral" and the reader
        // note, so the person sees why editing is off.
        QVERIFY2(title.startsWith(terral::messages::serverTitleReadOnly(QStringLiteral("localhost/terral"),
                                                                        terral::messages::serverReaderNote())),
                 qPrintable(title));
    }
    QDir::setCurrent(previous);
    qunsetenv("PGPASSFILE");
}

// QTEST_MAIN builds a full application object, which the shell's windows need.
QTEST_MAIN(ShellServer)
#include "shell_server.moc"
