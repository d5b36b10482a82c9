// Backups from the farm menu: a consistent copy named by the day in a chosen folder; a copy
// checked and put back, the current data kept beside it; a backup offered at closing when the
// last one is old and the data changed since.
#include "fixture.h"
#include "shell_fakes.h"
#include "app/farmshell.h"
#include "core/messages.h"
#include "farm/backup.h"
#include "farm/farmfolder.h"
#include "store/store.h"
#include "ui/statusline.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace shelltest;
using terral::Messages;

namespace {

// Fields are initialized in declaration order, so root must stay first: folder, copies and the ini
// file are all built from its path.
struct Farm {
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("Fazenda"));
    QString copies = root.filePath(QStringLiteral("Pen drive"));
    QSettings settings{root.filePath(QStringLiteral("terral.ini")), QSettings::IniFormat};
    QString previous = QDir::currentPath();

    Farm()
    {
        // Creating an empty farm before the shell starts gives every test a database with no
        // plots.
        terral::farm::createFarm(folder, terral::farm::Start::Empty);
        QDir().mkpath(copies);
    }
    // Restoring the working directory keeps a change made while the shell ran from reaching the
    // next test.
    ~Farm() { QDir::setCurrent(previous); }
    QString database() const { return terral::farm::databasePath(folder); }
};

// Clicking Panel_Fazenda on page 1 opens the farm menu; the action is found by object name and
// clicked at its centre, then posted events and deferred deletions are delivered so the action's
// effects have finished before the caller checks.
void pickFromFarmMenu(terral::MainWindow *window, const QString &item)
{
    QTest::mouseClick(window->page(1)->findChild<QWidget *>(QStringLiteral("Panel_Fazenda")), Qt::LeftButton);
    QMenu *menu = window->farmMenu();
    QVERIFY(menu->isVisible());
    auto *action = menu->findChild<QAction *>(item);
    QVERIFY2(action, qPrintable(item));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Posting right away writes the plot, so a separate store opened by plotsIn or a backup made next
// sees it.
void addPlot(store::Store &store, const QString &code)
{
    store::TableCursor &plots = store.table("TRL080");
    plots.append();
    plots.setText("CODTAL", code);
    plots.post();
}

// Opens its own store on the given file, so a backup copy or the kept data can be read without the
// shell.
QStringList plotsIn(const QString &database)
{
    auto store = store::Store::open(database);
    store::TableCursor &plots = store->table("TRL080");
    QStringList codes;
    for (int r = 0; r < plots.rowCount(); ++r)
        codes << plots.text(r, plots.columnIndex("CODTAL"));
    return codes;
}

} // namespace

class ShellBackups : public QObject
{
    Q_OBJECT

private slots:
    void backupNamedByTheDay();
    void restoreKeepsTheCurrentData();
    void damagedCopyRefused_data();
    void damagedCopyRefused();
    void offeredAtClosing_data();
    void offeredAtClosing();
};

void ShellBackups::backupNamedByTheDay()
{
    Farm farm;
    Fakes fakes;
    terral::FarmShell shell(farm.settings);
    QVERIFY(shell.start(farm.folder, true));
    addPlot(*shell.store(), "T1");

    // The folder chooser returns the copies folder.
    fakes.files->folders = {farm.copies};
    pickFromFarmMenu(shell.window(), "CopiaSeguranca");

    const QString copy = QDir(farm.copies).filePath("TERRAL-2031-07-04.mdb"); // the fake clock's day
    QCOMPARE(plotsIn(copy), QStringList{"T1"});
    QCOMPARE(fakes.messages->shownErrors(), QStringList());
    QVERIFY(shell.window()->statusLine()->isVisible());
    QCOMPARE(shell.window()->statusLine()->path(), QDir::toNativeSeparators(copy));
    // The recorded last backup is within a minute of the real current time, not of the date set on
    // the clock fake.
    QVERIFY(terral::farm::FarmMemory(farm.settings).lastBackup(farm.folder).secsTo(QDateTime::currentDateTime()) < 60);

    // The same day again: the first copy stays as it was.
    addPlot(*shell.store(), "T2");
    fakes.files->folders = {farm.copies};
    pickFromFarmMenu(shell.window(), "CopiaSeguranca");
    QCOMPARE(fakes.messages->shownErrors().size(), 1);
    QVERIFY2(fakes.messages->shownErrors().first().contains("já existe"), qPrintable(fakes.messages->shownErrors().first()));
    QCOMPARE(plotsIn(copy), QStringList{"T1"});
}

void ShellBackups::restoreKeepsTheCurrentData()
{
    Farm farm;
    Fakes fakes;
    terral::FarmShell shell(farm.settings);
    QVERIFY(shell.start(farm.folder, true));
    addPlot(*shell.store(), "T1");
    // The copy holds only T1; T2 is added after it, so a restore must lose T2 from the working
    // database.
    const QString copy = terral::farm::writeBackup(farm.database(), farm.copies, QDate(2031, 7, 1));
    addPlot(*shell.store(), "T2");

    fakes.files->files = {copy};
    fakes.messages->answer = Messages::Yes;
    pickFromFarmMenu(shell.window(), "RestaurarCopia");

    QCOMPARE(fakes.messages->shownErrors(), QStringList());
    QCOMPARE(fakes.messages->asked.size(), 1);
    QVERIFY(shell.window() && shell.window()->isVisible());
    // The reopened store has one plot, while the file kept beside the farm holds both T1 and T2.
    QCOMPARE(shell.store()->table("TRL080").rowCount(), 1);
    QCOMPARE(plotsIn(farm.database()), QStringList{"T1"});
    const QString kept = QDir(farm.folder).filePath("TERRAL-antes-de-restaurar.mdb");
    QCOMPARE(plotsIn(kept), (QStringList{"T1", "T2"}));
    QCOMPARE(fakes.messages->informs,
             QStringList{terral::messages::restoreDone(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(kept))});
}

void ShellBackups::damagedCopyRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray("isto não é um banco de dados\n");
    // Empty content is replaced in the test by the first half of the live database file.
    QTest::newRow("cut short") << QByteArray(); // filled in from a real copy, half of it
}

void ShellBackups::damagedCopyRefused()
{
    QFETCH(QByteArray, content);
    Farm farm;
    Fakes fakes;
    terral::FarmShell shell(farm.settings);
    QVERIFY(shell.start(farm.folder, true));
    addPlot(*shell.store(), "T1");
    const QString copy = QDir(farm.copies).filePath("copia.mdb");
    if (content.isEmpty()) {
        QFile whole(farm.database());
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.readAll().left(whole.size() / 2);
    }
    QFile damaged(copy);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(content);
    damaged.close();

    fakes.files->files = {copy};
    fakes.messages->answer = Messages::Yes;
    pickFromFarmMenu(shell.window(), "RestaurarCopia");

    QCOMPARE(fakes.messages->shownErrors().size(), 1);
    QVERIFY2(fakes.messages->shownErrors().first().contains("não foi restaurada"),
             qPrintable(fakes.messages->shownErrors().first()));
    QCOMPARE(plotsIn(farm.database()), QStringList{"T1"});
    // A refused copy leaves the database untouched and writes no kept file.
    QVERIFY(!QFileInfo::exists(QDir(farm.folder).filePath("TERRAL-antes-de-restaurar.mdb")));
    // The farm is open again, as it was.
    QVERIFY(shell.window() && shell.window()->isVisible());
    QCOMPARE(shell.store()->table("TRL080").rowCount(), 1);
}

void ShellBackups::offeredAtClosing_data()
{
    QTest::addColumn<int>("backupDaysAgo");
    QTest::addColumn<bool>("changedSince");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("copyWritten");

    // A backup is offered only when the last one is more than 7 days old and the database was
    // modified after it: 10 days asks, 7 does not. The answer is stored as int and cast back to
    // Messages::Answer.
    QTest::newRow("old, changed: Sim writes one, then closes") << 10 << true << int(Messages::Yes) << true << true << true;
    QTest::newRow("old, changed: Não closes") << 10 << true << int(Messages::No) << true << true << false;
    // Cancel makes close() return false, so the window stays open.
    QTest::newRow("old, changed: Cancelar stays open") << 10 << true << int(Messages::Cancel) << true << false << false;
    QTest::newRow("old, unchanged: not asked") << 10 << false << int(Messages::Cancel) << false << true << false;
    QTest::newRow("a week ago, changed: not asked") << 7 << true << int(Messages::Cancel) << false << true << false;
}

void ShellBackups::offeredAtClosing()
{
    QFETCH(int, backupDaysAgo);
    QFETCH(bool, changedSince);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, copyWritten);
    Farm farm;
    Fakes fakes;
    fakes.messages->answer = Messages::Answer(answer);
    terral::FarmShell shell(farm.settings);
    QVERIFY(shell.start(farm.folder, true));
    const QDateTime backup(fakes.clock->date.addDays(-backupDaysAgo), QTime(12, 0));
    terral::farm::FarmMemory(farm.settings).recordBackup(farm.folder, backup);
    QFile database(farm.database());
    QVERIFY(database.open(QIODevice::ReadWrite));
    // Setting the modification time one hour after or before the recorded backup decides whether
    // the data counts as changed since.
    QVERIFY(database.setFileTime(backup.addSecs(changedSince ? 3600 : -3600), QFileDevice::FileModificationTime));
    database.close();
    fakes.files->folders = {farm.copies};

    QCOMPARE(shell.window()->close(), closed);

    QCOMPARE(fakes.messages->asked.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY2(fakes.messages->asked.first().contains(QStringLiteral("mais de 7 dias")), qPrintable(fakes.messages->asked.first()));
    // Only the Yes row writes a copy, named by the date set on the clock fake, into the copies
    // folder.
    QCOMPARE(QFileInfo::exists(QDir(farm.copies).filePath("TERRAL-2031-07-04.mdb")), copyWritten);
}

QTEST_MAIN(ShellBackups)
#include "shell_backups.moc"
