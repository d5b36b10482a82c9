#include "app/farmshell.h"
#include "app/farminstance.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/session.h"
#include "core/messages.h"
#include "core/services.h"
#include "farm/backup.h"
#include "farm/farmfolder.h"
#include "core/error.h"
#include "store/database.h"
#include "store/store.h"
#include "ui/errorview.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QSettings>

namespace terral {

namespace {
QString shown(const QString &folder) { return QDir::toNativeSeparators(folder); }
const QString backupFolderKey = QStringLiteral("fazendas/pasta-das-copias");
} // namespace

FarmShell::FarmShell(QSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_instance(new FarmInstance(this)), m_othersWatch(new QTimer(this))
{
    m_othersWatch->setInterval(othersWatchMs);
    connect(m_othersWatch, &QTimer::timeout, this, &FarmShell::lookForOthersWork);
    connect(m_instance, &FarmInstance::forwardRequested, this, [this] {
        if (!m_window)
            return;
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        emit broughtForward();
    });
}

FarmShell::~FarmShell()
{
    // The window before the store it shows.
    delete m_window;
}

bool FarmShell::leadsToServer(const QString &folder) const
{
    return !m_serverOption.isEmpty() || !store::Database::configuredConnection(folder).isEmpty();
}

bool FarmShell::onServer() const { return m_store && m_store->database().isServer(); }

bool FarmShell::start(const QString &folder, bool named)
{
    if (named && !leadsToServer(folder) && !farm::hasDatabase(folder) && !QFileInfo(farm::databasePath(folder)).exists())
        return offerNewFarm(folder);
    return openFarm(folder);
}

QWidget *FarmShell::dialogParent() const { return m_window; }

bool FarmShell::offerNewFarm(const QString &folder)
{
    const QString canonical = farm::canonicalFolder(folder);
    if (services().messages->ask(messages::farmWithoutDatabase(shown(canonical))) != Messages::Yes)
        return false;
    return createIn(canonical);
}

bool FarmShell::createIn(const QString &folder)
{
    const QString canonical = farm::canonicalFolder(folder);
    if (farm::hasDatabase(canonical)) {
        services().messages->inform(messages::farmAlreadyThere(shown(canonical)));
        return switchTo(canonical);
    }
    farm::Start start = farm::Start::Empty;
    switch (services().messages->ask(messages::farmStartWithDemo(shown(canonical)))) {
    case Messages::Yes:
        start = farm::Start::Demo;
        break;
    case Messages::No:
        break;
    case Messages::Cancel:
        return false;
    }
    // The current farm first: a page with unsaved typing may keep the program where it is.
    if (m_store && !settleUnsavedChanges(*m_store))
        return false;
    if (!guarded([&] { farm::createFarm(canonical, start); }))
        return false;
    return openFarm(canonical);
}

void FarmShell::chooseAndOpen()
{
    const QString folder = services().files->chooseFolder(dialogParent(), QStringLiteral("Abrir fazenda"), m_folder);
    if (!folder.isEmpty())
        switchTo(folder);
}

void FarmShell::chooseAndCreate()
{
    const QString start = m_folder.isEmpty() ? QDir::homePath() : QFileInfo(m_folder).absolutePath();
    const QString folder =
        services().files->chooseFolder(dialogParent(), QStringLiteral("Nova fazenda: escolha ou crie a pasta"), start);
    if (!folder.isEmpty())
        createIn(folder);
}

bool FarmShell::switchTo(const QString &folder)
{
    if (!leadsToServer(folder) && !farm::hasDatabase(folder)) {
        if (QFileInfo(farm::databasePath(folder)).exists())
            return openFarm(folder); // not a plain file: the store says what it is
        return offerNewFarm(folder);
    }
    if (m_window && farm::canonicalFolder(folder) == m_folder)
        return true;
    if (m_store && !settleUnsavedChanges(*m_store))
        return false;
    return openFarm(folder);
}

void FarmShell::lookForOthersWork()
{
    // Not under a dialog, a menu or in the middle of a transaction: the change shows once the
    // person is back on the window.
    if (!m_store || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || m_store->database().inTransaction())
        return;
    try {
        m_store->takeOthersChanges();
        m_othersWatch->setInterval(othersWatchMs);
    } catch (const terral::Error &) {
        // A server that does not answer is said at the person's next action, not by an idle
        // window; it is asked less often meanwhile, as each try may wait for the network.
        m_othersWatch->setInterval(othersWatchMs * 20);
    }
}

bool FarmShell::openFarm(const QString &folder)
{
    const QString canonical = farm::canonicalFolder(folder);
    const QString path = farm::databasePath(canonical);
    // Open in another program: that window comes forward instead of a second one here.
    if (canonical != m_folder && FarmInstance::bringForward(canonical)) {
        if (m_window)
            services().messages->inform(messages::farmOpenElsewhere(shown(canonical)));
        else
            m_handedOver = true;
        return false;
    }
    // The option names the server for the farm opened at start; a farm opened later says its own.
    const store::Location location = store::Database::choose(m_serverOption, canonical);
    m_serverOption.clear();
    if (!location.isServer() && !convertOldFileAtStart(path))
        return false;
    std::unique_ptr<store::Store> store;
    if (!guarded([&] { store = openStore(location); }))
        return false;

    if (canonical != m_folder && !m_instance->hold(canonical)) {
        // Another program opened it a moment ago.
        if (m_window)
            services().messages->inform(messages::farmOpenElsewhere(shown(canonical)));
        else
            m_handedOver = true;
        return false;
    }
    // Documents go beside the farm's database.
    QDir::setCurrent(canonical);
    farm::FarmMemory memory(m_settings);
    memory.remember(canonical, QDateTime::currentDateTime());

    auto *window = new MainWindow(*store);
    // Owned by the main window, so it carries no task-bar button of its own.
    window->setLoginDialog(new LoginDialog(window));
    const store::Database &database = store->database();
    window->setFarm(canonical, memory.recent(),
                    !database.isServer()              ? QString()
                    : database.readOnlyNote().isEmpty() ? database.displayName()
                                                        : messages::serverTitleReadOnly(database.displayName(),
                                                                                        database.readOnlyNote()));
    connect(window, &MainWindow::openFarmRequested, this, &FarmShell::chooseAndOpen);
    connect(window, &MainWindow::newFarmRequested, this, &FarmShell::chooseAndCreate);
    connect(window, &MainWindow::farmPicked, this, &FarmShell::switchTo);
    connect(window, &MainWindow::backupRequested, this, &FarmShell::backUp);
    connect(window, &MainWindow::restoreRequested, this, &FarmShell::restore, Qt::QueuedConnection);
    window->setCloseCheck([this] { return offerBackupAtClose(); });

    // The new window shows before the earlier one goes, so the program never has none.
    QPointer<MainWindow> earlier = m_window;
    std::unique_ptr<store::Store> earlierStore = std::move(m_store);
    m_store = std::move(store);
    m_window = window;
    m_folder = canonical;
    // On a server other people work at the same time: their commits show in an idle window.
    if (m_store->database().isServer())
        m_othersWatch->start(othersWatchMs);
    else
        m_othersWatch->stop();
    window->show();
    if (earlier) {
        earlier->hide();
        // Later, as the switch may come from the earlier window's own menu; its store goes with it.
        store::Store *released = earlierStore.release();
        connect(earlier, &QObject::destroyed, [released] { delete released; });
        earlier->deleteLater();
    }
    return true;
}

std::unique_ptr<store::Store> FarmShell::openStore(store::Location location)
{
    try {
        return store::Store::open(location);
    } catch (const Error &e) {
        if (e.code() != Error::Code::PasswordNeeded)
            throw;
    }
    std::unique_ptr<LoginDialog> own;
    LoginDialog *dialog = m_serverLogin;
    if (!dialog) {
        own = std::make_unique<LoginDialog>(dialogParent());
        dialog = own.get();
    }
    dialog->showModal();
    location.user = dialog->userText();
    location.password = dialog->passwordText();
    return store::Store::open(location);
}

bool FarmShell::backUp()
{
    if (!m_store)
        return false;
    if (onServer()) {
        services().messages->inform(messages::serverBackupIsAdministrators(m_store->database().displayName()));
        return false;
    }
    const QString start = m_settings.value(backupFolderKey, QDir::homePath()).toString();
    const QString folder = services().files->chooseFolder(
        dialogParent(), QStringLiteral("Cópia de segurança: escolha a pasta (um pen drive, outro disco)"), start);
    if (folder.isEmpty())
        return false;
    QString written;
    if (!guarded([&] { written = farm::writeBackup(farm::databasePath(m_folder), folder, services().clock->today()); }))
        return false;
    m_settings.setValue(backupFolderKey, folder);
    farm::FarmMemory(m_settings).recordBackup(m_folder, QDateTime::currentDateTime());
    services().status->documentWritten(QDir::toNativeSeparators(QFileInfo(written).absoluteFilePath()));
    return true;
}

bool FarmShell::offerBackupAtClose()
{
    if (onServer())
        return true; // the server's own backups are its administrator's
    const QDateTime last = farm::FarmMemory(m_settings).lastBackup(m_folder);
    const QDateTime changed = QFileInfo(farm::databasePath(m_folder)).lastModified();
    if (!farm::backupDue(last, changed, services().clock->today()))
        return true;
    switch (services().messages->ask(messages::backupDueQuestion(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                                     .toString(last.date(), QLocale::ShortFormat)))) {
    case Messages::Yes:
        return backUp();
    case Messages::No:
        return true;
    case Messages::Cancel:
        break;
    }
    return false;
}

void FarmShell::closeFarm()
{
    delete m_window;
    m_store.reset();
}

void FarmShell::restore()
{
    if (!m_store)
        return;
    if (onServer()) {
        services().messages->inform(messages::serverBackupIsAdministrators(m_store->database().displayName()));
        return;
    }
    const QString start = m_settings.value(backupFolderKey, QDir::homePath()).toString();
    const QString copy = services().files->chooseFile(dialogParent(), QStringLiteral("Restaurar cópia"), start,
                                                      QStringLiteral("Banco de dados do TERRAL (*.mdb)"));
    if (copy.isEmpty())
        return;
    const QString kept = shown(QDir(m_folder).filePath(QString::fromLatin1(farm::beforeRestoreFile)));
    if (services().messages->ask(messages::restoreQuestion(shown(copy), kept)) != Messages::Yes)
        return;
    if (!settleUnsavedChanges(*m_store))
        return;
    const QString folder = m_folder;
    // The database is closed while it is replaced; the program stays on without a window meanwhile.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    closeFarm();
    QString keptAt;
    const bool restored = guarded([&] { keptAt = farm::restoreBackup(copy, farm::databasePath(folder)); });
    const bool reopened = openFarm(folder);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    if (!reopened) {
        QCoreApplication::exit(1);
        return;
    }
    if (restored)
        services().messages->inform(messages::restoreDone(shown(copy), shown(keptAt)));
}

} // namespace terral
