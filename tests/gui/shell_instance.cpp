// One window per farm: TERRAL started on a farm already open brings that window forward and ends;
// a name left by a program that died is taken over; another farm opens beside it.
#include "fixture.h"
#include "shell_fakes.h"
#include "app/farminstance.h"
#include "app/farmshell.h"
#include "core/messages.h"
#include "farm/farmfolder.h"
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;

namespace {

struct Farms {
    QTemporaryDir root;
    QString a = root.filePath(QStringLiteral("Fazenda A"));
    QString b = root.filePath(QStringLiteral("Fazenda B"));
    QSettings settings{root.filePath(QStringLiteral("terral.ini")), QSettings::IniFormat};
    QString previous = QDir::currentPath();

    Farms()
    {
        terral::farm::createFarm(a, terral::farm::Start::Empty);
        terral::farm::createFarm(b, terral::farm::Start::Empty);
    }
    ~Farms() { QDir::setCurrent(previous); }
    QString canonical(const QString &folder) const { return terral::farm::canonicalFolder(folder); }
};

} // namespace

class ShellInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondProgramOnSameFarmHandsOver();
    void socketRequestBringsWindowForward();
    void nameLeftByDeadProgramTakenOver();
    void switchingToFarmOpenElsewhere();
};

// The real program, started on the farm this test holds: it asks this window forward and ends
// with status 0, opening nothing.
void ShellInstance::secondProgramOnSameFarmHandsOver()
{
    Farms farms;
    Fakes fakes;
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));
    QSignalSpy forward(&shell, &terral::FarmShell::broughtForward);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", farms.root.filePath("config"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(farms.root.path());
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(QStringLiteral(TERRAL_PROGRAM), {farms.a});
    // This program's event loop runs meanwhile, so its server answers.
    QVERIFY(finished.wait(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(forward.size(), 1);
    QVERIFY(!QFileInfo::exists(farms.root.filePath("config/TERRAL/TERRAL.conf"))); // it remembered nothing
}

void ShellInstance::socketRequestBringsWindowForward()
{
    Farms farms;
    Fakes fakes;
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));
    QSignalSpy forward(&shell, &terral::FarmShell::broughtForward);

    // A farm named another way (a trailing slash, a "..") is the same farm.
    QLocalSocket socket;
    socket.connectToServer(terral::FarmInstance::serverName(farms.canonical(farms.root.filePath("Fazenda B/../Fazenda A/"))));
    socket.write("frente\n");
    QVERIFY(forward.wait(10000));
    QVERIFY(shell.window()->isVisible());

    // The other farm's name is not this one's.
    QVERIFY(terral::FarmInstance::serverName(farms.canonical(farms.a))
            != terral::FarmInstance::serverName(farms.canonical(farms.b)));
}

void ShellInstance::nameLeftByDeadProgramTakenOver()
{
    Farms farms;
    Fakes fakes;
    // What a killed program leaves: the socket's file, nobody listening.
    const QString name = terral::FarmInstance::serverName(farms.canonical(farms.a));
    {
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(dead.listen(name));
        const QString socketFile = dead.fullServerName();
        dead.close();
        QFile stale(socketFile);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    QVERIFY(!terral::FarmInstance::bringForward(farms.canonical(farms.a), 200));

    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));
    QVERIFY(!shell.handedOver());
    QSignalSpy forward(&shell, &terral::FarmShell::broughtForward);
    QLocalSocket socket;
    socket.connectToServer(name);
    socket.write("frente\n");
    QVERIFY(forward.wait(10000));
}

// Another program (here: a second holder in this process) has farm B: switching to it leaves this
// window on farm A and says where B is.
void ShellInstance::switchingToFarmOpenElsewhere()
{
    Farms farms;
    Fakes fakes;
    terral::FarmInstance other;
    QVERIFY(other.hold(farms.canonical(farms.b)));
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));

    QVERIFY(!shell.switchTo(farms.b));

    QCOMPARE(shell.folder(), farms.canonical(farms.a));
    QCOMPARE(fakes.messages->informs,
             QStringList{terral::messages::farmOpenElsewhere(QDir::toNativeSeparators(farms.canonical(farms.b)))});
    // Farm A is held: a second holder is refused.
    terral::FarmInstance third;
    QVERIFY(!third.hold(farms.canonical(farms.a)));
}

QTEST_MAIN(ShellInstance)
#include "shell_instance.moc"
