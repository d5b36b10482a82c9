#pragma once
#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QMenu;

namespace store { class Store; }

namespace terral {

class RecordPage;
class ReportPage;
class EconomicsPage;
class SearchPage;
class LoginDialog;
class Page;
class DocumentStatusLine;

// The main window: the page set of which exactly one page is visible, the main menu and the
// navigation between pages.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *manualFile = "TERRAL - Manual do Sistema.pdf";
    static constexpr const char *webAddress = "https://www.terral.agr.br";

    // The pages of the page set, numbered as their object names are (TabSheet1 … TabSheet13), then
    // the economics page beside them.
    enum class PageId {
        MainMenu = 1,
        Property,
        Settings,
        Plots,
        PlotHistory,
        Plantings,
        SeedPlanning,
        FertilizerPlanning,
        PesticidePlanning,
        DieselPlanning,
        Results,
        Search,
        Reports,
        Economics,
    };

    explicit MainWindow(store::Store &store, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The login dialog, created hidden at start-up; showFirstTime makes one of its own when none is given.
    void setLoginDialog(LoginDialog *dialog);
    LoginDialog *loginDialog() const { return m_loginDialog; }

    QWidget *page(int number) const;
    QWidget *page(PageId id) const { return page(int(id)); }
    // The thirteen pages of the page set.
    const QList<QWidget *> &pages() const { return m_pages; }
    SearchPage *searchPage() const { return m_search; }
    ReportPage *reportPage() const { return m_report; }
    DocumentStatusLine *statusLine() const { return m_statusLine; }

    // The farm this window works on: its folder in the title, the farms remembered in the farm menu.
    // The title names the farm's folder, or `database` (a server's host/database) when given.
    void setFarm(const QString &folder, const QStringList &recentFarms, const QString &database = QString());
    QString farmFolder() const { return m_farmFolder; }
    QMenu *farmMenu() const { return m_farmMenu; }

signals:
    void openFarmRequested(); // "Abrir fazenda…"
    void newFarmRequested();  // "Nova fazenda…"
    void farmPicked(const QString &folder); // one of the farms remembered
    void backupRequested();  // "Cópia de segurança…"
    void restoreRequested(); // "Restaurar cópia…"

public:
    // Asked when the window is about to close, once unsaved changes are settled; false keeps it open.
    void setCloseCheck(std::function<bool()> check) { m_closeCheck = std::move(check); }

public slots:
    void hideAllPages(); // Limpatelas
    // Runs once, when the window is first shown: the main menu, then the login check.
    void showFirstTime(); // FormShow

    void openPropertyPage();           // I_EmpClick
    void openSettingsPage();           // Image3Click
    void openPlotsPage();              // Image1Click
    void openPlotHistoryPage();        // Image2Click
    void openPlantingsPage();          // Image5Click
    void openSeedPlanningPage();       // Image6Click
    void openFertilizerPlanningPage(); // Image7Click
    void openPesticidePlanningPage();  // Image8Click
    void openDieselPlanningPage();     // Image9Click
    void openResultsPage();            // Image10Click
    void openReportsPage();            // Image11Click
    void openEconomicsPage();
    // What a menu tile does: every page hidden, this one shown, then its own entry step.
    void openPage(PageId id);
    void openManual();                 // Image4Click
    void openWebsite();                // Label77Click
    void showMainMenu();               // Image12Click
    // Esc: what the visible page's back tile does; nothing on the main menu.
    void leaveVisiblePage();
    // The farm tile: the farm menu under it.
    void showFarmMenu();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu(QWidget *menu);
    void addPage(PageId id, QWidget *widget, Page *page, bool inPageSet = true);
    void showOnly(QWidget *page);
    void showPageNamed(const QString &name);
    void openSearch(const QString &context);
    bool loginPassed();
    void setUpKeys();

    store::Store &m_store;
    QWidget *m_pageSet = nullptr; // PageControl1
    // Every page by its number; the main menu has no Page of its own.
    struct PageEntry {
        PageId id;
        QWidget *widget;
        Page *page;
    };
    std::vector<PageEntry> m_table;
    QList<QWidget *> m_pages;
    SearchPage *m_search = nullptr;
    ReportPage *m_report = nullptr;
    LoginDialog *m_loginDialog = nullptr;
    DocumentStatusLine *m_statusLine = nullptr;
    QMenu *m_farmMenu = nullptr;
    QString m_farmFolder;
    std::function<bool()> m_closeCheck;
    bool m_showQueued = false;
    bool m_shownOnce = false;
    bool m_loginFailed = false;
};

} // namespace terral
