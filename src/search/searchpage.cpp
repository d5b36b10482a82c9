/*
 * Builds the search page at fixed pixel positions and drives it over the store's shared search
 * query. The filter's Return and the green tile search, the export tiles write the result in the
 * background, and a double click, Return or Ctrl+Delete in the grid picks or deletes a row.
 * enter() must come first, since every action looks up the context it stores and does nothing
 * without one. The grid shows a ResultModel over that same query, with the two current rows kept
 * equal both ways. m_origin records how the shown result was read; exports use it, and other
 * people's commits reread the result from it.
 */
#include "search/searchpage.h"
#include "core/messages.h"
#include "ui/backgroundwork.h"
#include "ui/errorview.h"
#include "ui/look.h"
#include "ui/tile.h"
#include "search/resultmodel.h"
#include "search/searchcontext.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace terral {

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int pixelSize, int x, int y, bool bold = false)
{
    // A navy Tahoma label placed at (x, y). adjustSize comes after the font is set, so the label's
    // size follows that font.
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(tahoma(pixelSize, bold));
    makeNavy(l);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A picture on a coloured square; by default it fills the square but a margin of 4.
Tile *tile(QWidget *parent, const char *name, const char *picture, const QString &hint, const QColor &colour,
           const QRect &place, QRect pictureArea = {})
{
    auto *t = new Tile(parent);
    t->setObjectName(QLatin1String(name));
    t->setGeometry(place);
    t->setBackground(colour);
    if (pictureArea.isEmpty())
        pictureArea = QRect(QPoint(4, 4), place.size() - QSize(8, 8));
    t->setPicture(QLatin1String(picture), pictureArea);
    t->setHint(hint);
    return t;
}

} // namespace

SearchPage::SearchPage(store::Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("TabSheet12"));
    setMinimumSize(736, 534);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    label(this, "Label_pes", QStringLiteral("Pesquisa de Geral"), 27, 7, 7, true);
    label(this, "Label142", QString::fromLatin1(applicationTitle), 21, 422, 13);
    label(this, "Label161", QStringLiteral("1o Passo - Definir filtros a pesquisar"), 13, 7, 47);
    label(this, "Label160", QStringLiteral("Pesquisar"), 12, 74, 78);
    label(this, "Label162", QStringLiteral("No Campo"), 12, 68, 106);
    label(this, "Label163", QStringLiteral("2o Passo - Selecione o Registro com Duplo Clik"), 13, 7, 137);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Edit1_PESG"));
    m_filter->setGeometry(130, 75, 446, 21);
    connect(m_filter, &QLineEdit::returnPressed, this, &SearchPage::runSearch);

    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("ComboBox1_PESG"));
    m_choice->setEditable(true);
    m_choice->setInsertPolicy(QComboBox::NoInsert); // a typed text never becomes an entry
    // The typed text is the choice: no completion, and without a completer the box matches an
    // entry on Return or leaving only when the letter case agrees too.
    m_choice->setCompleter(nullptr);
    m_choice->setGeometry(130, 103, 214, 21);
    // Only the all-fields entry until prepareForContext() fills in the context's choices.
    m_choice->addItem(QString::fromLatin1(allFieldsChoice));

    // Hidden, and nothing reads or writes it.
    auto *unusedEdit = new QLineEdit(this);
    unusedEdit->setObjectName(QStringLiteral("Edit3"));
    unusedEdit->setGeometry(350, 102, 226, 21);
    unusedEdit->hide();

    const QColor green(0, 128, 0), navy(0, 0, 128), teal(0, 128, 128);
    auto *run = tile(this, "Image31", ":/img/executar.svg", QStringLiteral("Executa a pesquisa conforme definições"),
                     green, {656, 65, 36, 36});
    auto *csv = tile(this, "Image32", ":/img/excel.svg", QStringLiteral("Converte o resultado da pesquisa em excel"),
                     navy, {693, 65, 36, 36});
    auto *web = tile(this, "Image34", ":/img/web.svg", QStringLiteral("Converte o resultado da pesquisa em Web"),
                     navy, {693, 102, 36, 36});
    auto *back = tile(this, "Image33", ":/img/voltar.svg", QStringLiteral("Volta ao Fluxo do Processo"), teal,
                      {7, 441, 65, 65}, {10, 3, 44, 44});
    // Labelled like the back tiles of the other pages.
    back->setCaption(QStringLiteral("Voltar"), tahoma(11, true), Qt::white, QRect(0, 48, 65, 15));
    connect(run, &Tile::clicked, this, &SearchPage::runSearch);
    connect(csv, &Tile::clicked, this, &SearchPage::exportSpreadsheet);
    connect(web, &Tile::clicked, this, &SearchPage::exportWebListing);
    connect(back, &Tile::clicked, this, &SearchPage::returnToRecordPage);

    // The model is built over the store's search query, the same query SearchRun closes, sets and
    // opens.
    m_model = new ResultModel(m_store.searchQuery(), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid_PES"));
    m_grid->setGeometry(96, 159, 633, 298);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setModel(m_model);
    // Read-only grid with one whole row highlighted at a time, matching the query's single current
    // row.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    // Nothing is typed in the result: Tab goes on to the tiles, the arrows walk the rows.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->verticalHeader()->setMinimumWidth(12);
    m_grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: navy; }"));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Keys reach the table view itself, but mouse double clicks arrive at its viewport, hence two
    // filters; eventFilter tells them apart by watched.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    // The grid's highlighted row and the result's current row are one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                store::Query &q = m_store.searchQuery();
                // While a row goes, the view moves its current index to the row after it, counted
                // before the removal; the result already stays on that record by itself.
                if (m_removingRow)
                    return;
                // The query moves only when the rows differ. This keeps the handler and
                // syncGridToResult, which answers the query's currentChanged, from setting each
                // other again.
                if (current.isValid() && current.row() != q.currentRow())
                    q.moveTo(current.row());
            });
    connect(&m_store.searchQuery(), &store::Query::currentChanged, this, &SearchPage::syncGridToResult);
    // Other people's commits show in the result on screen as they show on the record pages.
    connect(&m_store, &store::Store::othersChanged, this, [this] {
        // Only while the page is shown and a result was read for it; a hidden page is not reread.
        if (!isVisible() || !m_origin)
            return;
        try {
            SearchRun(m_store).reread(*m_origin);
        } catch (const terral::Error &) {
            // Said at the person's next action.
        }
        // Runs even when the reread failed, so the grid still follows whatever current row the
        // query has.
        syncGridToResult();
    });

    m_exportWork = new BackgroundWork(this, QStringLiteral("ProgressoPesquisa"));

    setTabOrder(m_filter, m_choice);
    setTabOrder(m_choice, m_grid);
    // The tiles after the grid, top to bottom, the back tile last.
    setTabOrder(m_grid, run);
    setTabOrder(run, csv);
    setTabOrder(csv, web);
    setTabOrder(web, back);
}

// Null when no context is known by the name in m_context, as after returnToRecordPage cleared it;
// every action below then returns early.
const SearchContext *SearchPage::currentContext() const { return findSearchContext(m_context); }

void SearchPage::syncGridToResult()
{
    // With no current row (-1), or a row the model does not have, the grid is left as it is.
    const int row = m_store.searchQuery().currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_grid->currentIndex().row() != row)
        m_grid->setCurrentIndex(m_model->index(row, std::max(m_grid->currentIndex().column(), 0)));
}

void SearchPage::enter(const QString &context)
{
    m_context = context;
    prepareForContext();
}

void SearchPage::applyGrid(const SearchContext &context, bool afterSearch)
{
    QStringList titles;
    // A column shows its after-search title only after a search; one with an empty after-search
    // title keeps its plain title.
    for (const SearchContext::GridColumn &c : context.grid)
        titles << (afterSearch && !c.titleAfterSearch.isEmpty() ? c.titleAfterSearch : c.title);
    m_model->setTitles(titles);
    // Widths go only to columns that both the context and the model have, so no section past the
    // model's last column is resized.
    for (int col = 0; col < context.grid.size() && col < m_model->columnCount(); ++col)
        m_grid->horizontalHeader()->resizeSection(col, context.grid[col].width);
}

void SearchPage::prepareForContext()
{
    // The filter is emptied and focused first, so it is ready for typing even if the set-up below
    // fails.
    m_filter->clear();
    m_filter->setFocus();
    const SearchContext *c = currentContext();
    // The entries come first: they do not depend on the database, and a failed set-up must
    // not leave another context's choices behind.
    m_choice->clear();
    m_choice->addItems(c ? c->fieldChoiceLabels() : QStringList{QString::fromLatin1(allFieldsChoice)});
    m_choice->setCurrentIndex(0);
    m_choice->setEditText(QString::fromLatin1(allFieldsChoice));
    if (!c)
        return;
    // Cleared before the set-up, so a failing set-up leaves no origin, and other people's commits
    // then stop rereading the result.
    m_origin.reset();
    const bool ready = guarded(
        [&] {
            SearchRun run(m_store);
            run.setUp(*c);
            m_origin = run.origin();
        },
        this);
    // ready is false when the set-up did not complete; the grid titles then stay as they were.
    if (ready)
        applyGrid(*c, false);
}

void SearchPage::runSearch()
{
    const SearchContext *c = currentContext();
    if (!c)
        return;
    // The text as typed, matched against the context's choices by SearchRun; a text with no
    // matching entry is refused with a message.
    const QString choice = m_choice->currentText();
    bool refused = false;
    const bool searched = guarded(
        [&] {
            SearchRun run(m_store);
            const Result<void> result = run.search(*c, choice, m_filter->text());
            // A refusal leaves the query untouched, so m_origin still describes the rows shown and
            // is kept.
            if (!result) {
                services().messages->inform(result.error().message());
                refused = true;
                return;
            }
            m_origin = run.origin();
        },
        this);
    // A failed search may already have closed the query, so no origin is kept for it.
    if (!searched)
        m_origin.reset();
    if (!searched || refused)
        return;
    // Titles switch to their after-search form, and the filter is emptied for the next search.
    applyGrid(*c, true);
    m_filter->clear();
}

void SearchPage::pickCurrentRow()
{
    const SearchContext *c = currentContext();
    if (!c)
        return;
    // The record page is shown first, and then its table is moved to the picked record; a failed
    // pick leaves that page shown.
    emit showPage(c->page);
    guarded([&] { SearchRun(m_store).pick(*c); }, this);
}

bool SearchPage::isExporting() const { return m_exportWork->running(); }

void SearchPage::exportDocument(ResultExport::Kind kind, bool checkAlways)
{
    const SearchContext *c = currentContext();
    // One export at a time: a click while one runs does nothing.
    if (!c || m_exportWork->running())
        return;
    std::shared_ptr<ResultExport> exporter;
    try {
        // Built on the window's thread, where a failure is shown at once. It is shared so the
        // worker and the completion below both keep it alive.
        exporter = std::make_shared<ResultExport>(m_store, *c, kind, m_origin, checkAlways);
    } catch (const terral::Error &e) {
        showError(e, this);
        return;
    }
    const QString name = exporter->fileName();
    const store::Location path = m_store.database().location();
    m_exportWork->start(
        messages::documentWriting(name),
        [exporter, path, name](BackgroundWork::Progress &progress) {
            exporter->write(path, [&progress, &name](int done, int total) {
                // Each report of rows written updates the progress text, and the return value
                // tells write whether the person has stopped the work.
                progress.report(done, total, messages::documentRowsWriting(name, done, total));
                return !progress.stopped();
            });
            return true;
        },
        [this, exporter, name, kind](BackgroundWork::Outcome outcome, const std::optional<terral::Error> &error) {
            if (error) {
                showError(*error, this);
                return;
            }
            if (outcome != BackgroundWork::Outcome::Done)
                return; // stopped: the earlier file stays, nothing is opened
            ResultExport::Finished finished = ResultExport::Finished::Done;
            // finish runs on the window's thread with the page's current origin; if it throws, the
            // error is shown and the file is not opened.
            if (!guarded([&] { finished = exporter->finish(m_store, m_origin); }, this))
                return;
            if (finished == ResultExport::Finished::Again) {
                // Another program wrote while the export began: once more, the rows checked. Started
                // here, so that the page is never seen idle in between.
                exportDocument(kind, true);
                return;
            }
            // Only an export that completed and was not sent round again reaches the desktop.
            document::open(name);
        });
}

void SearchPage::exportSpreadsheet() { exportDocument(ResultExport::Kind::Csv); }

void SearchPage::exportWebListing() { exportDocument(ResultExport::Kind::Html); }

void SearchPage::returnToRecordPage()
{
    // With no context, the context is only cleared and no page is shown.
    if (const SearchContext *c = currentContext())
        emit showPage(c->page);
    m_context.clear();
}

void SearchPage::deleteCurrentRow()
{
    SearchRun run(m_store);
    // With nothing to delete, no confirmation is asked.
    if (!run.hasCurrentRow())
        return;
    if (!services().messages->confirm(messages::deleteRecordQuestion(), messages::confirmTitle()))
        return;
    // Set around the delete so the grid's own move of its current index is not passed on to the
    // query; see the currentRowChanged handler.
    m_removingRow = true;
    guarded([&run] { run.deleteCurrentRow(); }, this);
    m_removingRow = false;
    // The query chose the new current row; the grid moves to it, or stays as it is when that row
    // is outside the model.
    syncGridToResult();
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // A double click anywhere in the grid's viewport picks the current row; it is consumed so the
    // view does nothing more with it.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        pickCurrentRow();
        return true;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Delete deletes the current row; Delete alone falls through to the view.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            deleteCurrentRow();
            return true;
        }
        // The keyboard's double click: the row goes to its record page.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_grid->currentIndex().isValid()) {
            pickCurrentRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Found by the object name the constructor gives the back tile, so the two names must stay alike.
QAbstractButton *SearchPage::backTile() const { return findChild<QAbstractButton *>(QStringLiteral("Image33")); }

} // namespace terral
