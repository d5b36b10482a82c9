/*
 * Builds the main window: a fixed 744 × 544 frame with full-size pages stacked on PageControl1,
 * the drawn main menu being the first. Navigation goes through showOnly, which hides every page
 * and the economics page through Limpatelas before showing one, so at most one is visible. Menu
 * tiles and page signals lead to record pages, search, report and economics, and back signals
 * return to page 1. On first show, a queued FormShow puts the menu up and runs the login check.
 * Closing then asks about unsaved edits unless the login failed.
 */
#include "uterral.h"
#include "core/manual.h"
#include "core/messages.h"
#include "recordpage.h"
#include "reportpage.h"
#include "economicspage.h"
#include "searchpage.h"
#include "services.h"
#include "session.h"
#include "store.h"
#include "tiles.h"
#include "usenhausu.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>

namespace terral {

namespace {

// Captions by position in m_pages: the menu, then the record pages, search and report; a page that
// set its own title keeps it.
const char *const pageCaptions[] = {
    "T01_Menu Principal", "T02_Propriedade", "T03_Configurações", "T04_Talhoes", "T05_Hist_talhao",
    "T06_Lavoura",        "T07_Sementes",    "T08_Fertilizante",  "T09_Defensivo", "T10_Oleo",
    "T11_Resultado",      "T12_Consulta",    "T13_Relatório"};

// Styles a label made by the caller, so a ClickLabel can take the same look; the underline is used
// for the web link.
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

} // namespace

TForm_TERRAL::TForm_TERRAL(store::Store &store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_store(store)
{
    initPictures();
    setObjectName(QStringLiteral("Form_TERRAL"));
    setWindowTitle(QString::fromUtf8(applicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/img/terral.svg")));
    setFixedSize(744, 544);
    setFont(tahoma(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    PageControl1 = new QWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The page holder covers the whole client area, and each page is later sized to it.
    PageControl1->setGeometry(rect());

    auto *menu = new QWidget(PageControl1);
    menu->setObjectName(QStringLiteral("TabSheet1"));
    // The menu is page 1, so record pages start at page 2.
    m_pages << menu;

    // Record pages follow the menu in the order createRecordPages gives them; enterRecordPage
    // depends on that order.
    m_recordPages = createRecordPages(store, PageControl1);
    for (RecordPage *p : m_recordPages) {
        m_pages << p;
        connect(p, &RecordPage::backRequested, this, &TForm_TERRAL::Image12Click);
        connect(p, &RecordPage::searchRequested, this, &TForm_TERRAL::openSearch);
    }

    m_search = new SearchPage(store, PageControl1);
    connect(m_search, &SearchPage::showPage, this, &TForm_TERRAL::showPageNamed);
    m_report = new ReportPage(store, PageControl1);
    connect(m_report, &ReportPage::backRequested, this, &TForm_TERRAL::Image12Click);
    m_pages << m_search << m_report;
    // Beside the thirteen pages of the page set, not one of them; Limpatelas hides it too.
    m_economics = new EconomicsPage(store, PageControl1);
    m_economics->setGeometry(PageControl1->rect());
    connect(m_economics, &EconomicsPage::backRequested, this, &TForm_TERRAL::Image12Click);

    // Each page gets the full area. A title is set only where the page left it empty and a caption
    // exists for its index.
    for (int i = 0; i < m_pages.size(); ++i) {
        QWidget *p = m_pages[i];
        p->setGeometry(PageControl1->rect());
        if (p->windowTitle().isEmpty() && i < int(std::size(pageCaptions)))
            p->setWindowTitle(QString::fromUtf8(pageCaptions[i]));
    }

    buildMenu(menu);
    // Every page starts hidden, then the menu alone is shown.
    Limpatelas();
    menu->setVisible(true);

    // On a 1920 × 1040 available area at the origin, its centre (959, 519) minus this window's
    // (371, 271) puts the window at (588, 248). With no primary screen the window is not moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm_TERRAL::~TForm_TERRAL() = default;

void TForm_TERRAL::buildMenu(QWidget *menu)
{
    auto *background = new Picture(QStringLiteral(":/img/fundo.svg"), menu);
    background->setObjectName(QStringLiteral("Im_BlackGround"));
    background->setGeometry(menu->rect());

    menuCaption(new QLabel(QString::fromUtf8(applicationTitle), menu), "Label13", {341, 18}, 27, Qt::black);
    menuCaption(new QLabel(QStringLiteral("Versão Beta 1.01.001 - 08/09/2015"), menu), "Label76", {12, 475}, 11,
                Qt::yellow);
    auto *link = new ClickLabel(QString::fromUtf8(webAddress), menu);
    menuCaption(link, "Label77", {12, 494}, 13, Qt::yellow, true);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &ClickLabel::clicked, this, &TForm_TERRAL::Label77Click);

    // One row per tile: names, image file stem, corner, hint and the slot that a click on its
    // picture runs.
    struct Tile {
        const char *panel;
        const char *picture;
        const char *resource;
        QPoint at;
        const char *hint;
        void (TForm_TERRAL::*handler)();
    };
    static const Tile tiles[] = {
        {"Painel_Empresa", "I_Emp", "emp", {8, 8}, "Cadastro de Propriedade", &TForm_TERRAL::I_EmpClick},
        {"Panel_Ajuda", "Image4", "ajuda", {76, 8}, "Ajuda do Sistema", &TForm_TERRAL::Image4Click},
        {"Panel_Configuracao", "Image3", "configuracao", {8, 76}, "Configurações (Safra, Cultura, Tratamento...)",
         &TForm_TERRAL::Image3Click},
        {"Panel_Talhao", "Image1", "talhao", {76, 76}, "Cadastro de Talhões", &TForm_TERRAL::Image1Click},
        {"Panel_Historico", "Image2", "historico", {144, 76}, "Histórico de Talhões", &TForm_TERRAL::Image2Click},
        {"Panel_lavoura", "Image5", "lavoura", {145, 142}, "Cadastro de Lavoura", &TForm_TERRAL::Image5Click},
        {"Panel1", "Image6", "sementes", {212, 207}, "Planejamento de Sementes", &TForm_TERRAL::Image6Click},
        {"Panel2", "Image7", "fertilizantes", {280, 207}, "Planejamento de Fertilizantes", &TForm_TERRAL::Image7Click},
        {"Panel3", "Image8", "defensivos", {349, 207}, "Planejamento de Defensivos", &TForm_TERRAL::Image8Click},
        {"Panel4", "Image9", "oleo", {418, 207}, "Planejamento de Óleo Diesel e Outras Despesas",
         &TForm_TERRAL::Image9Click},
        {"Panel5", "Image10", "resultado", {281, 276}, "Resultado da Lavoura", &TForm_TERRAL::Image10Click},
        {"Panel6", "Image11", "relatorios", {349, 339}, "Relatórios Gerais", &TForm_TERRAL::Image11Click},
        {"Panel_Economia", "Image_Economia", "economia", {418, 339},
         "Economia da Safra: custo por hectare e por saca, equilíbrio e margem", &TForm_TERRAL::economicsTileClick},
    };
    for (const Tile &t : tiles) {
        // The stem becomes a path such as ":/img/emp.svg". The returned picture's clicked signal
        // is then bound to the row's member-function pointer.
        Picture *picture = addTile(menu, t.panel, t.picture,
                                   QStringLiteral(":/img/%1.svg").arg(QLatin1String(t.resource)), t.at,
                                   QString::fromUtf8(t.hint));
        connect(picture, &Picture::clicked, this, t.handler);
    }
    // Image4 is the help tile; it alone gets the what's-this cursor.
    menu->findChild<Picture *>(QStringLiteral("Image4"))->setCursor(Qt::WhatsThisCursor);
}

void TForm_TERRAL::setLoginDialog(TForm_Senha *dialog) { m_senha = dialog; }

void TForm_TERRAL::Limpatelas()
{
    for (QWidget *p : m_pages)
        p->setVisible(false);
    if (m_economics)
        m_economics->setVisible(false);
}

void TForm_TERRAL::showOnly(QWidget *page)
{
    Limpatelas();
    page->setVisible(true);
}

void TForm_TERRAL::showPageNamed(const QString &name)
{
    // Matches by object name; an unknown name leaves the current page showing.
    for (QWidget *p : m_pages)
        if (p->objectName() == name) {
            showOnly(p);
            return;
        }
}

void TForm_TERRAL::enterRecordPage(int number)
{
    // Page numbers count the menu as 1, so page 3 (Image3Click) is m_recordPages[1].
    RecordPage *p = m_recordPages.value(number - 2);
    showOnly(p);
    // The page is visible before enterFromMenu runs.
    p->enterFromMenu();
}

void TForm_TERRAL::openSearch(const QString &context)
{
    showOnly(m_search);
    m_search->enter(context);
}

void TForm_TERRAL::I_EmpClick() { enterRecordPage(2); }
void TForm_TERRAL::Image3Click() { enterRecordPage(3); }
void TForm_TERRAL::Image1Click() { enterRecordPage(4); }
void TForm_TERRAL::Image2Click() { enterRecordPage(5); }
void TForm_TERRAL::Image5Click() { enterRecordPage(6); }
void TForm_TERRAL::Image6Click() { enterRecordPage(7); }
void TForm_TERRAL::Image7Click() { enterRecordPage(8); }
void TForm_TERRAL::Image8Click() { enterRecordPage(9); }
void TForm_TERRAL::Image9Click() { enterRecordPage(10); }
void TForm_TERRAL::Image10Click() { enterRecordPage(11); }

void TForm_TERRAL::Image11Click()
{
    showOnly(m_report);
    m_report->enter();
}

void TForm_TERRAL::economicsTileClick()
{
    showOnly(m_economics);
    m_economics->enter();
}

void TForm_TERRAL::Image4Click()
{
    // A click that does nothing would leave a person wondering; say where the manual should be.
    const QString manual = findManual(QString::fromUtf8(manualFile), QCoreApplication::applicationDirPath());
    // With no manual found, the message names the file that was looked for, and nothing is opened.
    if (manual.isEmpty())
        services().messages->inform(messages::manualMissing(QString::fromUtf8(manualFile)));
    else
        services().opener->open(manual);
}

void TForm_TERRAL::Label77Click() { services().opener->open(QString::fromUtf8(webAddress)); }

// Back from any page returns to the menu, page 1.
void TForm_TERRAL::Image12Click() { showOnly(page(1)); }

void TForm_TERRAL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the window is on screen, so the login dialog and a failed check's close run outside show().
    if (!m_showQueued) {
        m_showQueued = true;
        QMetaObject::invokeMethod(this, &TForm_TERRAL::FormShow, Qt::QueuedConnection);
    }
}

void TForm_TERRAL::FormShow()
{
    // Later calls do nothing, so the login is asked at most once per window.
    if (m_formShown)
        return;
    m_formShown = true;
    Limpatelas();
    page(1)->setVisible(true);
    if (!loginPassed()) {
        // Set before close, so closeEvent lets the window go without the unsaved-changes question.
        m_loginFailed = true;
        close();
    }
}

bool TForm_TERRAL::loginPassed()
{
    const Credentials stored = storedCredentials(m_store);
    // No stored user means no login, and the dialog is never created.
    if (stored.user.isEmpty())
        return true;
    if (!m_senha)
        m_senha = new TForm_Senha(this);
    // Returns however the dialog was closed, its close button included, and the typed texts are
    // checked all the same.
    m_senha->showModal();
    const QString refusal = loginRefusal(stored, m_senha->userText(), m_senha->passwordText());
    if (refusal.isEmpty())
        return true;
    services().messages->inform(refusal);
    return false;
}

void TForm_TERRAL::closeEvent(QCloseEvent *event)
{
    // The close is refused only when settleUnsavedChanges says the program must stay open.
    if (m_loginFailed || settleUnsavedChanges(m_store))
        event->accept();
    else
        event->ignore();
}

} // namespace terral
