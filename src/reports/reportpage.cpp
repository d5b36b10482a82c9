/*
 * Builds the report page (TabSheet13) by hand at fixed positions: a kind list, three editable
 * filter lists, a supplier field, a description box and three tiles. enter resets the kind to the
 * season plan and reloads the filter lists from the store; choosing an item shows the kind's
 * description and filter indicators. Gerar Relatório composes the web report on the GUI thread.
 * Gerar PDF runs as background work on its own store connection, with the tiles disabled until it
 * finishes. Once a document opens, the filters are emptied, and a planting report that found
 * nothing also shows a message.
 */
#include "reports/reportpage.h"
#include "documents/filterlists.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "reports/reportprint.h"
#include "ui/backgroundwork.h"
#include "ui/errorview.h"
#include "ui/look.h"
#include "ui/tile.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include "core/messages.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace terral {

namespace {
const QColor navy(0, 0, 128);
const QColor teal(0, 128, 128);

// Plain text keeps texts from being read as rich text, and adjustSize fits the label to its text
// at the given pixel size.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int pixels = 13)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(tahoma(pixels));
    makeNavy(l);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// An editable list with a fixed height of 22.
QComboBox *list(QWidget *parent, const char *name, int x, int y, int width)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Typed text is a filter, not a new item of the list, and it is used as typed: no completion,
    // and (without a completer) no item of another letter case put in its place on Return.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setGeometry(x, y, width, 22);
    return c;
}
} // namespace

ReportPage::ReportPage(store::Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("TabSheet13"));
    setWindowTitle(QStringLiteral("T13_Relatório"));
    // Fixed, because every child is placed at absolute coordinates within 744 × 544.
    setFixedSize(744, 544);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(tahoma(11));

    label(this, "Label143", QStringLiteral("Relatórios Gerais"), 7, 7, 27);
    QLabel *product = label(this, "Label144", QStringLiteral("TERRAL - Planejamento de Safra"), 0, 13, 21);
    // Right-aligned once its width is known: a 200-pixel-wide label lands at x = 744 − 200 − 12 =
    // 532.
    product->move(width() - product->width() - 12, 13);

    label(this, "Label145", QStringLiteral("1o Passo - Selecionar o Relatório"), 7, 60);
    label(this, "Label147", QStringLiteral("Relatório"), 24, 88, 12);
    m_kind = list(this, "ComboBox_Rel", 24, 106, 290);
    for (const ReportKind &k : reportKinds())
        m_kind->addItem(k.name);
    m_kind->setCurrentText(reportkind::seasonPlan);

    label(this, "Label148", QStringLiteral("2o Passo - Preencha os campos de Filtro"), 7, 150);
    // The four filter rows: a caption, an input and a "<<" indicator. Only the fourth row has a
    // line edit instead of a list.
    const struct {
        const char *caption, *list, *indicator;
        QString text;
    } filters[] = {
        {"Label149", "Combo_Safra_rel", "L_Ind1", QStringLiteral("Safra")},
        {"Label150", "Combo_Talhao_rel", "L_Ind2", QStringLiteral("Talhão")},
        {"Label151", "Combo_Cultura_rel", "L_Ind3", QStringLiteral("Cultura")},
        {"Label153", "Edit2", "L_Ind4", QStringLiteral("Fornecedor")},
    };
    QComboBox **lists[] = {&m_season, &m_plot, &m_crop};
    for (int i = 0; i < 4; ++i) {
        // Rows sit 50 pixels apart, at y = 178, 228, 278 and 328. Each input is 18 pixels below
        // its caption, and each indicator 20 pixels below.
        const int y = 178 + i * 50;
        label(this, filters[i].caption, filters[i].text, 24, y, 12);
        if (i < 3) {
            *lists[i] = list(this, filters[i].list, 24, y + 18, 230);
        } else {
            m_supplier = new QLineEdit(this);
            m_supplier->setObjectName(QLatin1String(filters[i].list));
            m_supplier->setGeometry(24, y + 18, 230, 22);
        }
        m_indicators[i] = label(this, filters[i].indicator, QStringLiteral("<<"), 262, y + 20, 13);
        // Hidden until showKindDescription shows the indicators the chosen kind applies.
        m_indicators[i]->hide();
    }

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Memo2"));
    m_description->setReadOnly(true);
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setGeometry(340, 88, 390, 330);
    m_description->setFont(tahoma(13));
    QPalette mp = m_description->palette();
    mp.setColor(QPalette::Text, navy);
    mp.setColor(QPalette::Base, Qt::white);
    m_description->setPalette(mp);

    const auto tile = [this](const char *name, const char *captionName, const QString &text, const QString &hint,
                             int x) {
        auto *t = new Tile(this);
        t->setObjectName(QLatin1String(name));
        t->setEdge(Tile::Edge::Raised);
        t->setBackground(QColor(0xE4, 0xEC, 0xF4));
        t->setGeometry(x, 466, 160, 40);
        t->setCaption(text, tahoma(13, true), navy, t->rect(), QLatin1String(captionName));
        t->setHint(hint);
        return t;
    };
    m_generatePdf = tile("GerarPdf", "LabelGerarPdf", QStringLiteral("Gerar PDF"),
                         QStringLiteral("Gerar o relatório em PDF, em folhas A4, conforme filtros"), 400);
    m_generate = tile("Panel29", "Label155", QStringLiteral("Gerar Relatório"),
                      QStringLiteral("Gerar Relatório conforme filtros"), 570);

    m_back = new Tile(this);
    m_back->setObjectName(QStringLiteral("Panel28"));
    m_back->setEdge(Tile::Edge::Box);
    m_back->setBackground(teal);
    m_back->setGeometry(7, 441, 65, 65);
    // The arrow above, the caption below it: both readable, the whole tile clickable.
    m_back->setPicture(QStringLiteral(":/img/voltar.svg"), QRect(9, 3, 46, 46), QStringLiteral("Image35"));
    m_back->setCaption(QStringLiteral("Voltar"), tahoma(11, true), Qt::white, QRect(1, 50, 63, 14),
                       QStringLiteral("Label146"));
    m_back->setHint(QStringLiteral("Volta ao Fluxo do Processo"));

    // One worker object serves every PDF run; generatePdf ignores clicks while it is running.
    m_pdfWork = new BackgroundWork(this, QStringLiteral("ProgressoPdf"));
    connect(m_generate, &Tile::clicked, this, &ReportPage::generateWebReport);
    connect(m_generatePdf, &Tile::clicked, this, &ReportPage::generatePdf);
    connect(m_back, &Tile::clicked, this, &ReportPage::backRequested);
    // Down the left column, then the tiles from left to right.
    setTabOrder(m_supplier, m_back);
    setTabOrder(m_back, m_generatePdf);
    setTabOrder(m_generatePdf, m_generate);

    // activated is emitted only when the person picks an item, so the programmatic index changes
    // in enter and emptyFilters do not call this.
    for (QComboBox *c : {m_kind, m_season, m_plot, m_crop})
        connect(c, &QComboBox::activated, this, &ReportPage::showKindDescription);
}

ReportPage::~ReportPage() = default;

bool ReportPage::isGeneratingPdf() const { return m_pdfWork->running(); }

void ReportPage::enter()
{
    // The item too, not only the text, so the list opens and steps from the kind it shows.
    m_kind->setCurrentIndex(m_kind->findText(reportkind::seasonPlan));
    m_kind->setEditText(reportkind::seasonPlan);
    showKindDescription();
    // Items and text are cleared first so that repeated entries do not add the same items again.
    for (QComboBox *c : {m_season, m_plot, m_crop}) {
        c->clear();
        c->clearEditText();
    }
    // All three loads share one call, so a throw from one leaves the later lists unfilled.
    guarded(
        [this] {
            showFilterItems(m_season, FilterList::Season);
            showFilterItems(m_plot, FilterList::Plot);
            showFilterItems(m_crop, FilterList::Crop);
        },
        this);
}

void ReportPage::showFilterItems(QComboBox *list, FilterList which)
{
    list->addItems(filterListItems(m_store, which));
    // Adding the first item would otherwise make it the filter text.
    list->setCurrentIndex(-1);
    list->clearEditText();
}

// Clears the view first, then shows three indicators, or four for a supplier kind. A typed text
// that names no kind leaves the view empty.
void ReportPage::showKindDescription()
{
    for (QLabel *l : m_indicators)
        l->hide();
    m_description->clear();
    const ReportKind *kind = findReportKind(m_kind->currentText());
    if (!kind)
        return;
    for (int i = 0; i < (kind->usesSupplier ? 4 : 3); ++i)
        m_indicators[i]->show();
    for (const QString &line : kind->description)
        m_description->appendPlainText(line);
}

ReportFilters ReportPage::filters() const
{
    // The typed text counts even when it matches no item of its list.
    return {m_season->currentText(), m_plot->currentText(), m_crop->currentText(), m_supplier->text()};
}

void ReportPage::emptyFilters()
{
    for (QComboBox *c : {m_season, m_plot, m_crop}) {
        c->setCurrentIndex(-1);
        c->clearEditText();
    }
}

void ReportPage::generateWebReport()
{
    const QString kind = m_kind->currentText();
    int plantings = 0;
    // On failure the filters are kept, so the person can try again with the same ones.
    if (!guarded([&] { plantings = generateReport(m_store, kind, filters(), OpenDocument::Yes); }, this))
        return;
    emptyFilters();
    // The count is checked only after the document has been generated and opened.
    if (reportFoundNoPlanting(kind, plantings))
        services().messages->inform(messages::reportNothingFound());
}

void ReportPage::enableDocumentTiles(bool enabled)
{
    // The back tile too: the page is left once its document is done or cancelled.
    for (Tile *t : {m_generate, m_generatePdf, m_back})
        t->setEnabled(enabled);
}

void ReportPage::generatePdf()
{
    // A second click while the PDF is being made does nothing.
    if (m_pdfWork->running())
        return;
    // Location, kind and filters are copied now, because the job runs on another thread and must
    // not read the widgets.
    const store::Location where = m_store.database().location();
    const QString kind = m_kind->currentText();
    const ReportFilters f = filters();
    enableDocumentTiles(false);
    // Shared so that it outlives this call: the job writes it through get(), and the finishing
    // callback reads it.
    auto plantings = std::make_shared<int>(0); // read once the worker is done
    const auto job = [where, kind, f, plantings](BackgroundWork::Progress &progress) {
        // The worker's own connection: the window's store stays the window's.
        const std::unique_ptr<store::Store> store = store::Store::openForQueries(where);
        const LayoutProgress layout{[&progress](int page, int pages) {
            // Page 1 of 5 reports step 0 of 5, and a page count of 0 reports nothing. The lambda
            // returns whether the work has not been stopped.
            if (pages > 0)
                progress.report(page - 1, pages, messages::pdfPageOf(page, pages));
            return !progress.stopped();
        }};
        return generateReportPdf(*store, kind, f, OpenDocument::No, &layout, plantings.get());
    };
    m_pdfWork->start(messages::pdfComposing(), job,
                     [this, kind, plantings](BackgroundWork::Outcome outcome, const std::optional<terral::Error> &error) {
                         // Runs on every outcome, including errors and cancellation, so the tiles
                         // never stay disabled.
                         enableDocumentTiles(true);
                         if (error) {
                             showError(*error, this);
                             return;
                         }
                         if (outcome != BackgroundWork::Outcome::Done)
                             return; // cancelled: the earlier document stays, nothing opens, the filters stay
                         // Reached only when the work finished with Done and no error.
                         document::open(QString::fromLatin1(reportPdfFile));
                         emptyFilters();
                         if (reportFoundNoPlanting(kind, *plantings))
                             services().messages->inform(messages::reportNothingFound());
                     });
}

// Looked up by object name, so it finds m_back, the tile named Panel28.
QAbstractButton *ReportPage::backTile() const { return findChild<QAbstractButton *>(QStringLiteral("Panel28")); }

} // namespace terral
