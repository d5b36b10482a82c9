/*
 * Builds the fixed-size main window and moves the person between its pages. The constructor
 * registers each page in m_table under its PageId, in number order: the main menu, the record
 * pages, search and reports go into the page set, and the economics page sits beside it. Every
 * navigation slot ends in showOnly, which hides the status line and all pages before showing one;
 * openPage then runs that page's own entry step. Plain Esc, from the window or from a browsing
 * record grid, clicks the visible page's back tile. The first show queues the login check, and
 * closeEvent lets the window go only after a failed login, or once unsaved changes are settled and
 * the close check agrees.
 */
#include "app/mainwindow.h"
#include "core/manual.h"
#include "core/messages.h"
#include "core/version.h"
#include "app/logindialog.h"
#include "pages/recordgrid.h"
#include "pages/recordpage.h"
#include "reports/reportpage.h"
#include "economics/economicspage.h"
#include "search/searchpage.h"
#include "core/services.h"
#include "app/session.h"
#include "store/store.h"
#include "app/tiles.h"
#include "ui/look.h"
#include "ui/page.h"
#include "ui/statusline.h"
#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

namespace terral {

namespace {

// Titles for the page-set pages, taken by position in m_pages as pages are added, and only for a
// page that has no title of its own; the economics page is never in m_pages, so it gets none.
const char *const pageCaptions[] = {
    "T01_Menu Principal", "T02_Propriedade", "T03_Configurações", "T04_Talhoes", "T05_Hist_talhao",
    "T06_Lavoura",        "T07_Sementes",    "T08_Fertilizante",  "T09_Defensivo", "T10_Oleo",
    "T11_Resultado",      "T12_Consulta",    "T13_Relatório"};

// Styles a main-menu label: object name, the Tahoma font of that pixel size, text colour through
// the palette's WindowText, position, then adjustSize so the label fits its text. Returns the same
// label so the caller can keep it.
QLabel *menuCaption(QLabel *label, const char *name, QPoint at, int pixels, const QColor &color, bool underline = false)
{
    label->setObjectName(QLatin1String(name));
    QFont f = tahoma(pixels);
    f.setUnderline(underline);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->move(at);
    label->adjustSize();
    return label;
}

// Tells the status line of the window that installed it, while that window lasts.
class WindowStatusLine : public StatusLine
{
public:
    explicit WindowStatusLine(DocumentStatusLine *line) : m_line(line) {}
    void documentWritten(const QString &path) override
    {
        if (m_line)
            m_line->showDocument(path);
    }

private:
    // QPointer clears itself when the status line widget is destroyed, so the check in
    // documentWritten turns later writes into nothing.
    QPointer<DocumentStatusLine> m_line;
};

} // namespace

// Only the listed hints apply under CustomizeWindowHint: title, system menu, minimize and close,
// with no maximize button, and the size is fixed below.
MainWindow::MainWindow(store::Store &store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_store(store)
{
    initPictures();
    setObjectName(QStringLiteral("Form_TERRAL"));
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/img/terral.svg")));
    // Pages, menu captions and the status line are all placed at absolute coordinates inside this
    // 744 by 544 area.
    setFixedSize(744, 544);
    setFont(tahoma(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_pageSet = new QWidget(this);
    m_pageSet->setObjectName(QStringLiteral("PageControl1"));
    // Must be sized before any addPage, because each page copies m_pageSet->rect().
    m_pageSet->setGeometry(rect());

    auto *menu = new QWidget(m_pageSet);
    menu->setObjectName(QStringLiteral("TabSheet1"));
    addPage(PageId::MainMenu, menu, nullptr);

    // The record pages follow the main menu in the page set.
    int next = int(PageId::Property);
    // addPage asserts, in debug builds, that each id is the table's size plus one. The record
    // pages must therefore come in PageId order: they take 2 upward, and ten of them leave the
    // table at 11, so Search lands on 12.
    for (RecordPage *p : createRecordPages(store, m_pageSet)) {
        addPage(PageId(next++), p, p);
        connect(p, &RecordPage::backRequested, this, &MainWindow::showMainMenu);
        connect(p, &RecordPage::searchRequested, this, &MainWindow::openSearch);
    }

    m_search = new SearchPage(store, m_pageSet);
    connect(m_search, &SearchPage::showPage, this, &MainWindow::showPageNamed);
    addPage(PageId::Search, m_search, m_search);
    m_report = new ReportPage(store, m_pageSet);
    connect(m_report, &ReportPage::backRequested, this, &MainWindow::showMainMenu);
    addPage(PageId::Reports, m_report, m_report);
    // Beside the thirteen pages of the page set, not one of them.
    auto *economics = new EconomicsPage(store, m_pageSet);
    connect(economics, &EconomicsPage::backRequested, this, &MainWindow::showMainMenu);
    // Passed false so it stays out of m_pages and pages() keeps thirteen entries. It still takes
    // entry 14 in m_table, so openPage and hideAllPages reach it.
    addPage(PageId::Economics, economics, economics, false);

    // Over the foot of the pages, clear of their tiles.
    m_statusLine = new DocumentStatusLine(this);
    // From y 516 with height 26 it ends at 542, inside the window's 544.
    m_statusLine->setGeometry(80, 516, 656, 26);
    // The newest window's: a window of the farm switched to is made before the earlier one goes.
    services().status = std::make_unique<WindowStatusLine>(m_statusLine);

    buildMenu(menu);
    // Must follow the creation of every page: setUpKeys filters only the record grids that exist
    // when it runs.
    setUpKeys();
    hideAllPages();
    menu->setVisible(true);

    // With no primary screen the window keeps the position the system gives it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::addPage(PageId id, QWidget *widget, Page *page, bool inPageSet)
{
    // Ids are 1-based and dense, so page(number) and openPage can index m_table with id minus one.
    Q_ASSERT(int(id) == int(m_table.size()) + 1);
    widget->setGeometry(m_pageSet->rect());
    if (inPageSet) {
        if (widget->windowTitle().isEmpty() && m_pages.size() < int(std::size(pageCaptions)))
            widget->setWindowTitle(QString::fromUtf8(pageCaptions[m_pages.size()]));
        m_pages << widget;
    }
    // Every Page must have a back tile, because leaveVisiblePage clicks it for Esc.
    Q_ASSERT(!page || page->backTile());
    m_table.push_back({id, widget, page});
}

QWidget *MainWindow::page(int number) const
{
    // 1-based lookup: page(1) is the main menu and page(14) the economics page; page(0) or
    // page(15) give nullptr.
    return number >= 1 && number <= int(m_table.size()) ? m_table[size_t(number - 1)].widget : nullptr;
}

void MainWindow::buildMenu(QWidget *menu)
{
    auto *background = new Picture(QStringLiteral(":/img/fundo.svg"), menu);
    background->setObjectName(QStringLiteral("Im_BlackGround"));
    background->setGeometry(menu->rect());

    menuCaption(new QLabel(QString::fromUtf8(applicationTitle), menu), "Label13", {341, 18}, 27, Qt::black);
    menuCaption(new QLabel(QStringLiteral("Versão " TERRAL_VERSION), menu), "Label76", {12, 475}, 11,
                Qt::yellow);
    auto *link = new ClickLabel(QString::fromUtf8(webAddress), menu);
    menuCaption(link, "Label77", {12, 494}, 13, Qt::yellow, true);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &ClickLabel::clicked, this, &MainWindow::openWebsite);

    struct MenuTile {
        const char *panel;
        const char *picture;
        const char *resource;
        QPoint at;
        const char *hint;
        void (MainWindow::*handler)();
    };
    // Each entry names the tile, its picture, the SVG resource and position, its tooltip text and
    // the member slot a click calls.
    static const MenuTile tiles[] = {
        {"Painel_Empresa", "I_Emp", "emp", {8, 8}, "Cadastro de Propriedade", &MainWindow::openPropertyPage},
        {"Panel_Ajuda", "Image4", "ajuda", {76, 8}, "Ajuda do Sistema", &MainWindow::openManual},
        {"Panel_Fazenda", "Image_Fazenda", "fazenda", {144, 8}, "Fazendas: abrir outra, criar uma nova, cópia de segurança",
         &MainWindow::showFarmMenu},
        {"Panel_Configuracao", "Image3", "configuracao", {8, 76}, "Configurações (Safra, Cultura, Tratamento...)",
         &MainWindow::openSettingsPage},
        {"Panel_Talhao", "Image1", "talhao", {76, 76}, "Cadastro de Talhões", &MainWindow::openPlotsPage},
        {"Panel_Historico", "Image2", "historico", {144, 76}, "Histórico de Talhões",
         &MainWindow::openPlotHistoryPage},
        {"Panel_lavoura", "Image5", "lavoura", {145, 142}, "Cadastro de Lavoura", &MainWindow::openPlantingsPage},
        {"Panel1", "Image6", "sementes", {212, 207}, "Planejamento de Sementes", &MainWindow::openSeedPlanningPage},
        {"Panel2", "Image7", "fertilizantes", {280, 207}, "Planejamento de Fertilizantes",
         &MainWindow::openFertilizerPlanningPage},
        {"Panel3", "Image8", "defensivos", {349, 207}, "Planejamento de Defensivos",
         &MainWindow::openPesticidePlanningPage},
        {"Panel4", "Image9", "oleo", {418, 207}, "Planejamento de Óleo Diesel e Outras Despesas",
         &MainWindow::openDieselPlanningPage},
        {"Panel5", "Image10", "resultado", {281, 276}, "Resultado da Lavoura", &MainWindow::openResultsPage},
        {"Panel6", "Image11", "relatorios", {349, 339}, "Relatórios Gerais", &MainWindow::openReportsPage},
        {"Panel_Economia", "Image_Economia", "economia", {418, 339},
         "Economia da Safra: custo por hectare e por saca, equilíbrio e margem", &MainWindow::openEconomicsPage},
    };
    // Made in reading order, which is their Tab order.
    Tile *previous = nullptr;
    for (const MenuTile &t : tiles) {
        Tile *tile = addMenuTile(menu, t.panel, t.picture,
                                         QStringLiteral(":/img/%1.svg").arg(QLatin1String(t.resource)), t.at,
                                         QString::fromUtf8(t.hint));
        connect(tile, &Tile::clicked, this, t.handler);
        // Chains each tile after the one before, so Tab follows the table's order.
        if (previous)
            setTabOrder(previous, tile);
        previous = tile;
    }
    // Panel_Ajuda is in the table above, so findChild returns a tile here.
    menu->findChild<Tile *>(QStringLiteral("Panel_Ajuda"))->setCursor(Qt::WhatsThisCursor);

    m_farmMenu = new QMenu(this);
    m_farmMenu->setObjectName(QStringLiteral("MenuFazenda"));
    // The farm menu must exist before setFarm, which clears and refills it. An empty folder gives
    // the plain title and only the fixed actions.
    setFarm(QString(), {});
}

void MainWindow::setFarm(const QString &folder, const QStringList &recentFarms, const QString &database)
{
    m_farmFolder = folder;
    const QString title = QString::fromUtf8(applicationTitle);
    // A database description wins over the folder. With folder "/srv/fazenda" and no database, the
    // title becomes the folder in native separators, " — ", then the program's title.
    const QString where = !database.isEmpty() ? database : QDir::toNativeSeparators(folder);
    setWindowTitle(where.isEmpty() ? title : QStringLiteral("%1 — %2").arg(where, title));

    m_farmMenu->clear();
    QAction *open = m_farmMenu->addAction(QStringLiteral("&Abrir fazenda…"), this, &MainWindow::openFarmRequested);
    open->setObjectName(QStringLiteral("AbrirFazenda"));
    QAction *create = m_farmMenu->addAction(QStringLiteral("&Nova fazenda…"), this, &MainWindow::newFarmRequested);
    create->setObjectName(QStringLiteral("NovaFazenda"));
    int number = 0;
    // Every call rebuilds the whole list, numbered from 1 and skipping the open farm. Recent {A,
    // open farm, B} gives "&1 A" and "&2 B", with one separator before the first.
    for (const QString &farm : recentFarms) {
        if (farm == folder)
            continue;
        if (number == 0)
            m_farmMenu->addSeparator();
        ++number;
        // The number is the mnemonic; "&" in a folder's name stays a character.
        QString shown = QDir::toNativeSeparators(farm);
        // "Soja & Milho" becomes "Soja && Milho" in the action text and shows with a single "&".
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *recent = m_farmMenu->addAction(QStringLiteral("&%1 %2").arg(number).arg(shown), this,
                                                [this, farm] { emit farmPicked(farm); });
        recent->setObjectName(QStringLiteral("FazendaRecente%1").arg(number));
    }
    m_farmMenu->addSeparator();
    QAction *backup = m_farmMenu->addAction(QStringLiteral("Cópia de &segurança…"), this, &MainWindow::backupRequested);
    backup->setObjectName(QStringLiteral("CopiaSeguranca"));
    QAction *restore = m_farmMenu->addAction(QStringLiteral("&Restaurar cópia…"), this, &MainWindow::restoreRequested);
    restore->setObjectName(QStringLiteral("RestaurarCopia"));
}

void MainWindow::showFarmMenu()
{
    const QWidget *tile = page(PageId::MainMenu)->findChild<QWidget *>(QStringLiteral("Panel_Fazenda"));
    // Opens the menu at the tile's bottom-left corner, mapped to screen coordinates.
    m_farmMenu->popup(tile->mapToGlobal(QPoint(0, tile->height())));
}

void MainWindow::setUpKeys()
{
    // From any page, as the help tile.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &MainWindow::openManual);

    // A record grid takes every Esc, even with no cell open and nothing to drop; that one is the page's.
    const QList<RecordGrid *> grids = m_pageSet->findChildren<RecordGrid *>();
    for (RecordGrid *grid : grids)
        grid->installEventFilter(this);
}

void MainWindow::setLoginDialog(LoginDialog *dialog) { m_loginDialog = dialog; }

void MainWindow::hideAllPages()
{
    for (const PageEntry &e : m_table)
        e.widget->setVisible(false);
}

void MainWindow::showOnly(QWidget *page)
{
    // The status line is hidden on every page change.
    m_statusLine->hide();
    hideAllPages();
    page->setVisible(true);
}

void MainWindow::showPageNamed(const QString &name)
{
    // Looks only through the page-set pages, by object name. An unknown name changes nothing, and
    // the economics page cannot be reached this way.
    for (QWidget *p : m_pages)
        if (p->objectName() == name) {
            showOnly(p);
            return;
        }
}

void MainWindow::openPage(PageId id)
{
    // at() throws on an id outside the table.
    const PageEntry &e = m_table.at(size_t(int(id) - 1));
    showOnly(e.widget);
    if (e.page)
        e.page->enterFromMenu();
}

void MainWindow::openSearch(const QString &context)
{
    showOnly(m_search);
    // The page is shown before enter receives the context.
    m_search->enter(context);
}

void MainWindow::openPropertyPage() { openPage(PageId::Property); }
void MainWindow::openSettingsPage() { openPage(PageId::Settings); }
void MainWindow::openPlotsPage() { openPage(PageId::Plots); }
void MainWindow::openPlotHistoryPage() { openPage(PageId::PlotHistory); }
void MainWindow::openPlantingsPage() { openPage(PageId::Plantings); }
void MainWindow::openSeedPlanningPage() { openPage(PageId::SeedPlanning); }
void MainWindow::openFertilizerPlanningPage() { openPage(PageId::FertilizerPlanning); }
void MainWindow::openPesticidePlanningPage() { openPage(PageId::PesticidePlanning); }
void MainWindow::openDieselPlanningPage() { openPage(PageId::DieselPlanning); }
void MainWindow::openResultsPage() { openPage(PageId::Results); }

void MainWindow::openReportsPage() { openPage(PageId::Reports); }
void MainWindow::openEconomicsPage() { openPage(PageId::Economics); }

void MainWindow::openManual()
{
    // A click that does nothing would leave a person wondering; say where the manual should be.
    const QString manual = findManual(QString::fromUtf8(manualFile), QCoreApplication::applicationDirPath());
    // An empty result from findManual means no manual was found; both a missing file and a file
    // nothing opens end in a message.
    if (manual.isEmpty())
        services().messages->inform(messages::manualMissing(QString::fromUtf8(manualFile)));
    else if (!services().opener->open(manual))
        services().messages->inform(messages::nothingOpens(QFileInfo(manual).absoluteFilePath()));
}

void MainWindow::openWebsite()
{
    if (!services().opener->open(QString::fromUtf8(webAddress)))
        services().messages->inform(messages::nothingOpens(QString::fromUtf8(webAddress)));
}

void MainWindow::showMainMenu() { showOnly(page(PageId::MainMenu)); }

void MainWindow::leaveVisiblePage()
{
    // Through the tile itself, so Esc leaves only where the tile would: an edited record is
    // posted first, and a refused one keeps the page.
    for (const PageEntry &e : m_table)
        if (e.page && !e.widget->isHidden()) {
            if (QAbstractButton *back = e.page->backTile())
                back->click();
            return;
        }
}

namespace {

bool isPlainEscape(const QKeyEvent *key)
{
    // Any modifier held, as in Shift+Esc, leaves the key to normal handling.
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

} // namespace

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Here only when no control on the page took the Esc for itself (an open cell, a list, a date).
    if (isPlainEscape(event)) {
        leaveVisiblePage();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Taken only while the grid has no open cell editor and its cursor is browsing. Otherwise the
    // grid gets the Esc itself; returning true keeps it from the grid.
    if (event->type() == QEvent::KeyPress && isPlainEscape(static_cast<QKeyEvent *>(event)))
        if (auto *grid = qobject_cast<RecordGrid *>(watched);
            grid && !grid->cellEditor() && grid->cursor().state() == store::TableCursor::Browse) {
            leaveVisiblePage();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the window is on screen, so the login dialog and a failed check's close run outside show().
    if (!m_showQueued) {
        m_showQueued = true;
        QMetaObject::invokeMethod(this, &MainWindow::showFirstTime, Qt::QueuedConnection);
    }
}

void MainWindow::showFirstTime()
{
    // Guards a direct call of this public slot as well as the queued one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    hideAllPages();
    page(PageId::MainMenu)->setVisible(true);
    if (!loginPassed()) {
        // Set before close() so closeEvent accepts without asking about unsaved changes.
        m_loginFailed = true;
        close();
    }
}

// True when the store is on a server, when no user is stored, or when loginRefusal returns an
// empty text for what was typed. Otherwise the refusal is shown and false is returned.
bool MainWindow::loginPassed()
{
    // On a server the server's own login stands in for the property's user and password.
    if (m_store.database().isServer())
        return true;
    const Credentials stored = storedCredentials(m_store);
    if (stored.user.isEmpty())
        return true;
    if (!m_loginDialog)
        m_loginDialog = new LoginDialog(this);
    m_loginDialog->showModal();
    const QString refusal = loginRefusal(stored, m_loginDialog->userText(), m_loginDialog->passwordText());
    if (refusal.isEmpty())
        return true;
    services().messages->inform(refusal);
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Short-circuits in order: unsaved changes are settled first, and the close check is asked
    // only when that succeeds. With no close check set, settling alone decides.
    if (m_loginFailed || (settleUnsavedChanges(m_store) && (!m_closeCheck || m_closeCheck())))
        event->accept();
    else
        event->ignore();
}

} // namespace terral
