// Farms: another farm's folder opened from the farm menu, a new one made, the last five
// remembered, the title naming the folder, and nothing typed lost on the way.
#include "fixture.h"
#include "shell_fakes.h"
#include "app/farmshell.h"
#include "app/session.h"
#include "core/messages.h"
#include "farm/farmfolder.h"
#include "store/store.h"
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;
using terral::Messages;

namespace {

// Two farms side by side in a temporary folder, and the program's settings in a file of their own.
struct Farms {
    // Declared first because members are built in order and a, b and settings are made from it;
    // the farms and the settings file are removed with it.
    QTemporaryDir root;
    QString a = root.filePath(QStringLiteral("Fazenda A"));
    QString b = root.filePath(QStringLiteral("Fazenda B"));
    // A settings file inside root, so each test starts with no remembered farms and never touches
    // the user's own settings.
    QSettings settings{root.filePath(QStringLiteral("terral.ini")), QSettings::IniFormat};
    // Taken at construction, and restored by the destructor, because opening a farm changes the
    // working folder.
    QString previous = QDir::currentPath();

    Farms()
    {
        terral::farm::createFarm(a, terral::farm::Start::Empty);
        terral::farm::createFarm(b, terral::farm::Start::Empty);
    }
    ~Farms() { QDir::setCurrent(previous); }
    // Tests compare folders in canonical form, since the shell reports them that way.
    QString canonical(const QString &folder) const { return terral::farm::canonicalFolder(folder); }
};

// The farm menu as a person opens it: a click on the farm tile, then on the item.
void pickFromFarmMenu(terral::MainWindow *window, const QString &item)
{
    // The farm tile on page 1 opens the farm menu, checked visible next.
    QTest::mouseClick(window->page(1)->findChild<QWidget *>(QStringLiteral("Panel_Fazenda")), Qt::LeftButton);
    QMenu *menu = window->farmMenu();
    QVERIFY(menu->isVisible());
    auto *action = menu->findChild<QAction *>(item);
    QVERIFY2(action, qPrintable(item));
    // Clicks at the centre of the item's area in the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // The earlier window goes once the click is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Row count of a table in the store of the farm open right now.
int rows(terral::FarmShell &shell, const char *table) { return shell.store()->table(QLatin1String(table)).rowCount(); }

} // namespace

// Each test makes its own Farms, Fakes and FarmShell; a switch of farm replaces the window, so
// tests keep the old one in a QPointer to see it deleted.
class ShellFarms : public QObject
{
    Q_OBJECT

private slots:
    void openAnotherFarmFromMenu();
    void unsavedTypingAsksFirst_data();
    void unsavedTypingAsksFirst();
    void folderWithoutFarm_data();
    void folderWithoutFarm();
    void newFarmInNewFolder();
    void fiveFarmsRemembered();
    void namedFolderWithoutFarmAtStart();
};

void ShellFarms::openAnotherFarmFromMenu()
{
    Farms farms;
    Fakes fakes;
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));
    QPointer<terral::MainWindow> first = shell.window();
    QVERIFY(first->windowTitle().contains(QDir::toNativeSeparators(farms.canonical(farms.a))));

    // The fake folder dialog returns farm B as the folder chosen.
    fakes.files->folders = {farms.b};
    pickFromFarmMenu(first, QStringLiteral("AbrirFazenda"));

    // The earlier window has been deleted.
    QVERIFY(first.isNull());
    QCOMPARE(shell.folder(), farms.canonical(farms.b));
    QCOMPARE(QDir::currentPath(), farms.canonical(farms.b));
    // The store now uses TERRAL.mdb inside B.
    QCOMPARE(shell.store()->database().path(), QFileInfo(farms.b, "TERRAL.mdb").absoluteFilePath());
    QVERIFY(shell.window()->isVisible());
    QVERIFY(shell.window()->windowTitle().contains(QDir::toNativeSeparators(farms.canonical(farms.b))));
    // Most recent first: B, which was just opened, then A.
    QCOMPARE(terral::farm::FarmMemory(farms.settings).recent(),
             (QStringList{farms.canonical(farms.b), farms.canonical(farms.a)}));

    // Back to the first through the farms remembered.
    pickFromFarmMenu(shell.window(), QStringLiteral("FazendaRecente1"));
    QCOMPARE(shell.folder(), farms.canonical(farms.a));
    // Nothing had been typed, so neither switch asked anything.
    QCOMPARE(fakes.messages->asked, QStringList());
}

void ShellFarms::unsavedTypingAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<QStringList>("storedInA");

    QTest::newRow("Sim saves, then switches") << int(Messages::Yes) << true << QStringList{"Sede"};
    QTest::newRow("Não drops, then switches") << int(Messages::No) << true << QStringList{"Beira-rio"};
    QTest::newRow("Cancelar stays with the typing") << int(Messages::Cancel) << false << QStringList{"Beira-rio"};
}

void ShellFarms::unsavedTypingAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, switched);
    QFETCH(QStringList, storedInA);
    Farms farms;
    Fakes fakes;
    fakes.messages->answer = Messages::Answer(answer);
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));
    // A plot is posted first so that A holds a stored row to change.
    shell.store()->table("TRL080").append();
    shell.store()->table("TRL080").setText("CODTAL", "T1");
    shell.store()->table("TRL080").setText("LOCTAL", "Beira-rio");
    shell.store()->table("TRL080").post();
    store::TableCursor &plots = shell.store()->table("TRL080");
    // Then LOCTAL is changed without a post; this is the unsaved typing the switch must ask about.
    plots.setText("LOCTAL", "Sede");
    QPointer<terral::MainWindow> first = shell.window();

    fakes.files->folders = {farms.b};
    pickFromFarmMenu(first, QStringLiteral("AbrirFazenda"));

    QCOMPARE(fakes.messages->asked, QStringList{QString::fromUtf8(terral::unsavedQuestion)});
    QCOMPARE(shell.folder(), farms.canonical(switched ? farms.b : farms.a));
    // The first window is deleted only when the switch happened.
    QCOMPARE(first.isNull(), switched);
    if (!switched)
        QCOMPARE(shell.store()->table("TRL080").text("LOCTAL"), QStringLiteral("Sede"));
    // A separate store opened on A's database shows what was really saved there, whichever farm
    // the shell now has open.
    auto other = store::Store::open(terral::farm::databasePath(farms.a));
    QCOMPARE(other->table("TRL080").text(0, other->table("TRL080").columnIndex("LOCTAL")), storedInA.first());
}

void ShellFarms::folderWithoutFarm_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("propertyRows"); // -1: no farm made, the first stays open

    // Answers are used in order, one per question; any Sim is followed by a second question, demo
    // farm or empty.
    QTest::newRow("Não: nothing made") << QList<int>{Messages::No} << 1 << -1;
    QTest::newRow("Cancelar: nothing made") << QList<int>{Messages::Cancel} << 1 << -1;
    // Sim then Sim makes the demo farm, which has one EMP001 row; Sim then Não makes an empty farm
    // with none; Sim then Cancelar makes nothing.
    QTest::newRow("Sim, demo farm") << QList<int>{Messages::Yes, Messages::Yes} << 2 << 1;
    QTest::newRow("Sim, empty farm") << QList<int>{Messages::Yes, Messages::No} << 2 << 0;
    QTest::newRow("Sim, then Cancelar") << QList<int>{Messages::Yes, Messages::Cancel} << 2 << -1;
}

// A folder opened by mistake says so and offers a new farm there.
void ShellFarms::folderWithoutFarm()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(int, propertyRows);
    Farms farms;
    const QString empty = farms.root.filePath(QStringLiteral("Documentos"));
    QVERIFY(QDir().mkpath(empty));
    Fakes fakes;
    // Queued answers, taken one per question in order.
    for (int a : answers)
        fakes.messages->answers << Messages::Answer(a);
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));

    fakes.files->folders = {empty};
    pickFromFarmMenu(shell.window(), QStringLiteral("AbrirFazenda"));

    QCOMPARE(fakes.messages->asked.size(), questions);
    // The first question names the chosen folder in native separators.
    QCOMPARE(fakes.messages->asked.first(),
             terral::messages::farmWithoutDatabase(QDir::toNativeSeparators(farms.canonical(empty))));
    if (propertyRows < 0) {
        QCOMPARE(shell.folder(), farms.canonical(farms.a));
        // No database file was created in the folder.
        QVERIFY(!QFileInfo::exists(terral::farm::databasePath(empty)));
        return;
    }
    QCOMPARE(shell.folder(), farms.canonical(empty));
    // EMP001's row count tells the demo farm from the empty one.
    QCOMPARE(rows(shell, "EMP001"), propertyRows);
    QCOMPARE(fakes.messages->shownErrors(), QStringList());
}

void ShellFarms::newFarmInNewFolder()
{
    Farms farms;
    // Two levels that do not exist yet, so NovaFazenda must create the folders.
    const QString fresh = farms.root.filePath(QStringLiteral("Sítio Novo/2031"));
    Fakes fakes;
    // Sim to the demo question, so the new farm's TRL080 has rows.
    fakes.messages->answers = {Messages::Yes};
    terral::FarmShell shell(farms.settings);
    QVERIFY(shell.start(farms.a, true));

    fakes.files->folders = {fresh};
    pickFromFarmMenu(shell.window(), QStringLiteral("NovaFazenda"));

    QCOMPARE(fakes.messages->asked, QStringList{terral::messages::farmStartWithDemo(QDir::toNativeSeparators(farms.canonical(fresh)))});
    QCOMPARE(shell.folder(), farms.canonical(fresh));
    QVERIFY(rows(shell, "TRL080") > 0);

    // A folder that already holds a farm is opened, not replaced.
    fakes.files->folders = {farms.b};
    // B already holds a farm: it is opened and the person is told; TRL080 is empty because B was
    // made empty.
    pickFromFarmMenu(shell.window(), QStringLiteral("NovaFazenda"));
    QCOMPARE(shell.folder(), farms.canonical(farms.b));
    QCOMPARE(fakes.messages->informs, QStringList{terral::messages::farmAlreadyThere(QDir::toNativeSeparators(farms.canonical(farms.b)))});
    QCOMPARE(rows(shell, "TRL080"), 0);
}

void ShellFarms::fiveFarmsRemembered()
{
    Farms farms;
    Fakes fakes;
    terral::FarmShell shell(farms.settings);
    QStringList made;
    // Seven farms opened in turn; made ends up newest first: F7, F6, F5, F4, F3, F2, F1.
    for (int i = 1; i <= 7; ++i) {
        const QString folder = farms.root.filePath(QStringLiteral("F%1").arg(i));
        terral::farm::createFarm(folder, terral::farm::Start::Empty);
        made.prepend(farms.canonical(folder));
        QVERIFY(i == 1 ? shell.start(folder, true) : shell.switchTo(folder));
        // Deletes the replaced window before the next switch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(shell.switchTo(farms.root.filePath("F5"))); // again: first, once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // F5 is made[2]; opening it again moves it to the front with no duplicate, and only five are
    // kept: F5, F7, F6, F4, F3.
    const QStringList expected{made[2], made[0], made[1], made[3], made[4]};
    QCOMPARE(terral::farm::FarmMemory(farms.settings).recent(), expected);

    // The menu offers the other four, numbered, the open one left out.
    QMenu *menu = shell.window()->farmMenu();
    QStringList offered;
    for (QAction *a : menu->actions())
        if (a->objectName().startsWith("FazendaRecente"))
            offered << a->text();
    // Five remembered minus the open F5.
    QCOMPARE(offered.size(), 4);
    // The first offered is F7, made[0], shown with the "&1 " mnemonic.
    QCOMPARE(offered.first(), "&1 " + QDir::toNativeSeparators(made[0]));
}

void ShellFarms::namedFolderWithoutFarmAtStart()
{
    Farms farms;
    const QString empty = farms.root.filePath(QStringLiteral("Vazia"));
    QVERIFY(QDir().mkpath(empty));
    Fakes fakes;
    fakes.messages->answer = Messages::No;
    terral::FarmShell shell(farms.settings);
    // With Não to the question about a folder without a farm, start returns false, makes no window
    // and creates no database.
    QVERIFY(!shell.start(empty, true));
    QVERIFY(!shell.window());
    QCOMPARE(fakes.messages->asked.size(), 1);
    QVERIFY(!QFileInfo::exists(terral::farm::databasePath(empty)));
}

QTEST_MAIN(ShellFarms)
#include "shell_farms.moc"
