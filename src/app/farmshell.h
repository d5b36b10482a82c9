#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QSettings;
class QTimer;

namespace store {
class Store;
struct Location;
} // namespace store

namespace terral {

class MainWindow;
class FarmInstance;
class LoginDialog;

// The farm the program works on: its folder (the working folder), its database and its window.
// Switching farm opens the other one first and lets the current one go only once it is open, so
// a farm that cannot be opened leaves the current one as it was.
class FarmShell : public QObject
{
    Q_OBJECT
public:
    // `settings` keeps the farms remembered; it outlives the shell.
    explicit FarmShell(QSettings &settings, QObject *parent = nullptr);
    ~FarmShell() override;

    // At start: the farm in `folder`. A folder named by the person that holds no database is said
    // so, with a new farm offered there; the working folder itself is opened as it always was, its
    // error shown. False when no farm is open (shown).
    bool start(const QString &folder, bool named);
    // The cooperative's server database named by --banco, for the farm opened at start.
    void setServerOption(const QString &connection) { m_serverOption = connection; }
    // The dialog that asks for the server's user and password when no password file gives one;
    // the shell's own when none is set. Not owned.
    void setServerLogin(LoginDialog *dialog) { m_serverLogin = dialog; }

    MainWindow *window() const { return m_window; }
    store::Store *store() const { return m_store.get(); }
    QString folder() const { return m_folder; }
    // After start() answered false: the farm is open in another program, whose window was
    // brought forward.
    bool handedOver() const { return m_handedOver; }

signals:
    // Another program started on this farm; this window was brought forward.
    void broughtForward();

public slots:
    // "Abrir fazenda…": a folder from the chooser.
    void chooseAndOpen();
    // "Nova fazenda…": a folder from the chooser gets a new database, empty or the demo farm.
    void chooseAndCreate();
    // Another farm in place of this one. False when it stays as it was.
    bool switchTo(const QString &folder);
    // "Cópia de segurança…": a consistent copy of the farm's database in a chosen folder, named by
    // the day. False when none was written (cancelled, or the failure shown).
    bool backUp();
    // "Restaurar cópia…": a chosen copy, checked, in place of the farm's database, the current one
    // kept beside it; the farm reopens on it. Runs outside the window's own handlers, as it
    // closes the window.
    void restore();

private:
    // The person's choice when the folder holds no farm: a new one made there (true), or nothing.
    bool offerNewFarm(const QString &folder);
    bool createIn(const QString &folder);
    bool openFarm(const QString &folder);
    // At closing: a backup offered when the last one is old and the data changed since.
    bool offerBackupAtClose();
    void closeFarm();
    QWidget *dialogParent() const;
    // The folder's data is on a server (--banco, or its TERRAL.ini), not in its TERRAL.mdb.
    bool leadsToServer(const QString &folder) const;
    // Shows what other people committed on the server (Store::takeOthersChanges).
    void lookForOthersWork();
    static constexpr int othersWatchMs = 500;
    bool onServer() const;
    // The store for a location; a server that asks for a password gets the person's user and
    // password from the login dialog, one attempt.
    std::unique_ptr<store::Store> openStore(store::Location location);

    QSettings &m_settings;
    std::unique_ptr<store::Store> m_store;
    QPointer<MainWindow> m_window;
    QString m_folder;
    FarmInstance *m_instance;
    bool m_handedOver = false;
    QString m_serverOption;
    QTimer *m_othersWatch;
    QPointer<LoginDialog> m_serverLogin;
};

} // namespace terral
