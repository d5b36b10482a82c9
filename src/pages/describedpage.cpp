/*
 * Builds a record page from a PageDescription: bound fields of several kinds on the page's own
 * table cursor, grids over other tables, spreadsheet import buttons, an optional navigator, and
 * back and search tiles, laid out in rows and given a tab order. Going back, opening the search
 * and importing all pass through leave(), which writes typed texts, posts modified records and
 * then asks about records the store refused. Any of these steps failing keeps the user on the
 * page. The date pairs made for date fields get today on entry from the menu and catch up, when
 * the page is shown, with column changes made while it was hidden.
 */
#include "pages/describedpage.h"
#include "ui/errorview.h"
#include "pages/boundcontrols.h"
#include "pages/datepair.h"
#include "pages/importdialog.h"
#include "pages/recordgrid.h"
#include "pages/recordnavigator.h"
#include "core/messages.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include "store/seasonuse.h"
#include "store/tablecursor.h"
#include <QApplication>
#include <QGridLayout>
#include "ui/look.h"
#include "ui/tile.h"
#include <QLabel>
#include <QPushButton>
#include "store/tableimport.h"
#include <QToolButton>
#include <QVBoxLayout>

namespace terral {

namespace {

// A season still named by plantings, inputs or harvests is not deleted without saying that those
// rows stay.
QString seasonDeleteQuestion(store::Store &store, const store::TableCursor &seasons)
{
    // The season is the current row's CODSFR text. When no planting, input or harvest row names
    // it, the result is an empty string; otherwise it is the message with the three counts.
    const QString season = seasons.text(QStringLiteral("CODSFR"));
    const store::SeasonUse use = store::seasonUse(store.database(), season);
    return use.total() == 0 ? QString()
                            : messages::seasonDeleteQuestion(season, use.plantings, use.inputs, use.harvests);
}
// A label parented to the page, with the given font and made navy.
QLabel *caption(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    makeNavy(label);
    return label;
}
} // namespace

// Fields are made before the layout and the tab order, which both walk m_fields. The tab order is
// set last, once every grid, button and tile exists.
DescribedPage::DescribedPage(store::Store &store, const PageDescription &description, QWidget *parent)
    : RecordPage(parent), m_store(store), m_description(description)
{
    setObjectName(description.name);
    setWindowTitle(description.caption);
    setFixedSize(744, 544);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Without a table the cursor stays unset, yet makeField and the navigator use *m_cursor: a
    // description that lists fields or a navigator needs a table.
    if (!description.table.isEmpty())
        m_cursor = &store.table(description.table);
    // The stored pointer is to the entry in the member copy m_description, so it stays valid as
    // long as that list is not changed.
    for (const FieldDescription &f : m_description.fields)
        m_fields.append({&f, makeField(f)});
    for (const GridDescription &g : m_description.grids) {
        auto *grid = new RecordGrid(store.table(g.table), g.columns, this);
        grid->setObjectName(g.name);
        // Only the grid over TRL100 asks before deleting. The lambda reads the grid's cursor when
        // asked, so the question names the season in the row selected then.
        if (g.table == QLatin1String("TRL100"))
            grid->setDeleteQuestion([&store, grid] { return seasonDeleteQuestion(store, grid->cursor()); });
        m_grids << grid;
        // Grids get their own import buttons only on a page without a table of its own; a page
        // with a table gets at most the one button for that table.
        if (m_description.table.isEmpty() && store::importnames::tables().contains(g.table))
            m_gridImports.insert(grid, makeImportButton(g.table));
    }
    if (store::importnames::tables().contains(m_description.table))
        m_import = makeImportButton(m_description.table);
    if (!m_description.navigator.isEmpty()) {
        m_navigator = new RecordNavigator(*m_cursor, m_description.navigatorButtons, this);
        m_navigator->setObjectName(m_description.navigator);
    }
    // The back tile is 65 pixels square and the search tile 40.
    m_back = makeTile(m_description.backTile, QStringLiteral(":/img/voltar.svg"), QString::fromUtf8(backHint), 65);
    connect(m_back, &Tile::clicked, this, &DescribedPage::goBack);
    if (!m_description.searchTile.isEmpty()) {
        m_search = makeTile(m_description.searchTile, QStringLiteral(":/img/pesquisa.svg"), m_description.searchHint, 40);
        connect(m_search, &Tile::clicked, this, &DescribedPage::openSearch);
    }
    buildLayout();
    setTabOrderFromDescription();
}

// The returned widget gets the description's control name, and for a date field this is the
// picker. Its hidden edit takes the hiddenEdit name instead and is not returned, so it never
// enters m_fields or the layout.
QWidget *DescribedPage::makeField(const FieldDescription &f)
{
    QWidget *w = nullptr;
    switch (f.kind) {
    case FieldKind::Edit:
        w = new BoundEdit(*m_cursor, f.column, this);
        break;
    case FieldKind::HiddenEdit:
        w = new BoundEdit(*m_cursor, f.column, this);
        // A hidden edit cannot take focus, so setTabOrderFromDescription leaves it out of the tab
        // order.
        w->setFocusPolicy(Qt::NoFocus);
        w->setVisible(false);
        break;
    case FieldKind::Memo:
        w = new BoundMemo(*m_cursor, f.column, this);
        // Room for a few lines; the grid below keeps its share of the page.
        w->setFixedHeight(110);
        break;
    case FieldKind::FixedList:
        w = new FixedItemList(*m_cursor, f.column, f.items, f.capitals, this);
        break;
    case FieldKind::Lookup:
        w = new LookupList(*m_cursor, f.column, m_store.table(f.listTable), this);
        break;
    case FieldKind::DatePair: {
        auto *picker = new DatePicker(this);
        auto *hidden = new BoundEdit(*m_cursor, f.column, this);
        hidden->setObjectName(f.hiddenEdit);
        hidden->setFocusPolicy(Qt::NoFocus);
        hidden->setVisible(false);
        // The pair is parented to the page and kept so that menu entry and showEvent can reach it.
        m_datePairs << new DatePair(picker, hidden, this);
        w = picker;
        break;
    }
    }
    w->setObjectName(f.control);
    return w;
}

QPushButton *DescribedPage::makeImportButton(const QString &table)
{
    auto *button = new QPushButton(QStringLiteral("Importar planilha…"), this);
    // The page's own table gets the name importSpreadsheet; a grid's table gets that name with an
    // underscore and the table name added.
    button->setObjectName(table == m_description.table ? QStringLiteral("importSpreadsheet")
                                                       : QStringLiteral("importSpreadsheet_") + table);
    button->setToolTip(QStringLiteral("Importa uma planilha CSV (Excel, LibreOffice) em %1")
                           .arg(store::importnames::title(table)));
    // Not auto-default, so Enter pressed in a field does not press the button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, table] { importSpreadsheet(table); });
    return button;
}

Tile *DescribedPage::makeTile(const QString &name, const QString &picture, const QString &hint, int size)
{
    auto *tile = new Tile(this);
    tile->setObjectName(name);
    tile->setFixedSize(size, size);
    // The picture is inset 4 pixels on every side: a 65-pixel tile draws it in a 57 by 57
    // rectangle at (4, 4).
    tile->setPicture(picture, QRect(4, 4, size - 8, size - 8));
    tile->setHint(hint);
    return tile;
}

void DescribedPage::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->addWidget(caption(m_description.heading, tahoma(22, true), this));
    header->addStretch();
    header->addWidget(caption(QString::fromUtf8(applicationTitle), tahoma(14, true), this), 0, Qt::AlignTop);
    if (m_search)
        header->addWidget(m_search, 0, Qt::AlignTop);
    root->addLayout(header);

    const QFont stepFont = tahoma(12, true);
    const QFont labelFont = tahoma(11);
    root->addWidget(caption(m_description.firstStep, stepFont, this));

    auto *fieldsAndSide = new QHBoxLayout;
    auto *form = new QVBoxLayout;
    form->setSpacing(2);
    QHBoxLayout *row = nullptr;
    int rowNumber = -1;
    // A new row starts whenever the row number differs from the previous field's. Fields that
    // share a number but are not next to each other therefore land in separate rows.
    for (const auto &[f, w] : m_fields) {
        if (f->kind == FieldKind::HiddenEdit)
            continue;
        if (!row || f->row != rowNumber) {
            // The second step caption goes above the row whose number is secondStepBeforeRow. If
            // that number is negative, the caption is placed after the form instead.
            if (f->row == m_description.secondStepBeforeRow)
                form->addWidget(caption(m_description.secondStep, stepFont, this));
            row = new QHBoxLayout;
            row->setSpacing(8);
            form->addLayout(row);
            rowNumber = f->row;
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(1);
        if (!f->label.isEmpty()) {
            QLabel *label = caption(f->label, labelFont, this);
            // The buddy lets the label's shortcut move the focus to the control.
            label->setBuddy(w);
            label->setToolTip(f->hint);
            cell->addWidget(label);
        }
        cell->addWidget(w);
        row->addLayout(cell, f->stretch);
    }
    if (!m_fields.isEmpty())
        form->addStretch();
    fieldsAndSide->addLayout(form, 1);
    m_side = new QVBoxLayout;
    fieldsAndSide->addLayout(m_side);
    // The field area takes the spare height only on a page without grids; otherwise the grids do.
    root->addLayout(fieldsAndSide, m_grids.isEmpty() ? 1 : 0);

    if (!m_description.secondStep.isEmpty() && m_description.secondStepBeforeRow < 0)
        root->addWidget(caption(m_description.secondStep, stepFont, this));
    if (m_grids.size() == 1) {
        root->addWidget(m_grids.first(), 1);
    } else if (!m_grids.isEmpty()) {
        // The settings lists, two by two.
        auto *grid = new QGridLayout;
        for (int i = 0; i < m_grids.size(); ++i) {
            auto *cell = new QVBoxLayout;
            cell->addWidget(m_grids[i], 1);
            if (QPushButton *import = m_gridImports.value(m_grids[i]))
                cell->addWidget(import, 0, Qt::AlignRight);
            // Grids fill two columns: grid 0 goes to (0,0), grid 1 to (0,1) and grid 3 to (1,1).
            // Each grid's import button sits right-aligned below it.
            grid->addLayout(cell, i / 2, i % 2);
        }
        root->addLayout(grid, 1);
    }

    auto *bottom = new QHBoxLayout;
    auto *back = new QVBoxLayout;
    back->setSpacing(0);
    back->addWidget(m_back);
    QLabel *backLabel = caption(QString::fromUtf8(backCaption), tahoma(11, true), this);
    backLabel->setAlignment(Qt::AlignHCenter);
    back->addWidget(backLabel);
    bottom->addLayout(back);
    bottom->addStretch();
    if (m_import)
        bottom->addWidget(m_import, 0, Qt::AlignTop);
    if (m_navigator)
        bottom->addWidget(m_navigator, 0, Qt::AlignTop);
    root->addLayout(bottom);
}

void DescribedPage::setTabOrderFromDescription()
{
    // Only focusable fields take part, which leaves hidden edits out.
    QList<QWidget *> fields;
    for (const auto &[f, w] : m_fields)
        if (w->focusPolicy() != Qt::NoFocus)
            fields << w;
    QList<QWidget *> records = m_grids;
    if (m_navigator)
        for (QWidget *b : m_navigator->findChildren<QToolButton *>())
            records << b;
    m_tabOrder = m_description.gridFirstInTabOrder ? records + fields : fields + records;
    // The tiles last: the page's own controls are what Tab is mostly pressed for.
    if (m_search)
        m_tabOrder << m_search;
    m_tabOrder << m_back;
    // Each widget is chained after the previous one, so the list's order is the Tab order.
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

void DescribedPage::enterFromMenu()
{
    // Called on page entry from the main menu; each pair sets today only when its column is empty
    // in the current record.
    for (DatePair *pair : m_datePairs)
        pair->todayWhenEmpty();
}

void DescribedPage::showEvent(QShowEvent *event)
{
    RecordPage::showEvent(event);
    // The pickers follow what their columns did while the page was hidden.
    for (DatePair *pair : m_datePairs)
        pair->pageShown();
    // Only a show made by the program moves the focus, not one the window system sends on its own.
    if (!event->spontaneous())
        focusFirstControl();
}

void DescribedPage::focusFirstControl()
{
    // A page opened from the keyboard goes on being used from it: the focus starts where the
    // first Tab would have put it, unless a control of the window still holds it.
    if (const QWidget *focus = window()->focusWidget(); focus && focus->isVisible())
        return;
    for (QWidget *w : std::as_const(m_tabOrder))
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// For each table that holds a refused record the user is asked once. Yes posts it, and a post the
// store refuses again keeps the user here; No cancels the record; Cancel stops at once and leaves
// the remaining tables unasked.
bool DescribedPage::settleRefusedRecords()
{
    // The page's own tables and those behind its lookup lists: a refusal reported here is the
    // user's to settle here, or it would be posted again behind the user's back on other pages.
    QList<store::TableCursor *> tables = ownTables();
    for (LookupList *list : findChildren<LookupList *>())
        if (!tables.contains(&list->listTable()))
            tables << &list->listTable();
    for (store::TableCursor *t : tables) {
        if (!holdsRefusedRecord(*t))
            continue;
        switch (services().messages->ask(messages::refusedRecordOnLeaving(m_description.heading))) {
        case Messages::Yes:
            if (!guarded([t] { t->post(); }, this, t->name()))
                return false;
            break;
        case Messages::No:
            t->cancel();
            break;
        case Messages::Cancel:
            return false;
        }
    }
    return true;
}

bool DescribedPage::writeTypedTexts()
{
    // As leaving a control does: what is typed becomes the record's pending values, and a text
    // the column refuses keeps the user here to correct it.
    for (QWidget *g : m_grids)
        if (!static_cast<RecordGrid *>(g)->writeCellEditor())
            return false;
    // A page without a table of its own has nothing more to write once its grids have written.
    if (!m_cursor)
        return true;
    return guarded([this] { m_cursor->updateRecord(); }, this, m_cursor->name());
}

void DescribedPage::hideEvent(QHideEvent *event)
{
    // A hidden control must not keep the focus: keys typed on the next page would reach it.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // The focus is cleared before the base class handles the hide.
    RecordPage::hideEvent(event);
}

QList<store::TableCursor *> DescribedPage::ownTables() const
{
    QList<store::TableCursor *> tables;
    if (m_cursor)
        tables << m_cursor;
    for (QWidget *g : m_grids)
        if (store::TableCursor *t = &static_cast<RecordGrid *>(g)->cursor(); !tables.contains(t))
            tables << t;
    return tables;
}

bool DescribedPage::postChangedRecords()
{
    // Saved here, where a refusal can be read and corrected: a record left pending would be saved
    // later by whatever walks its table on another page, and refused there, again and again.
    for (store::TableCursor *t : ownTables()) {
        // Refused records are skipped here and left to settleRefusedRecords, which leave() runs
        // next. Records in Browse state or without changes have nothing to post.
        if (t->state() == store::TableCursor::Browse || !t->isModified() || holdsRefusedRecord(*t))
            continue;
        try {
            t->post();
        } catch (const terral::Error &e) {
            // The first refusal is shown and stops the loop; later tables are not posted.
            presentRefusal(*t, e, this, t->name());
            return false;
        }
    }
    return true;
}

bool DescribedPage::leave()
{
    // The order matters and the calls short-circuit. Typed text must become pending values before
    // posting, and posting may itself produce the refusals that settleRefusedRecords then asks
    // about.
    return writeTypedTexts() && postChangedRecords() && settleRefusedRecords();
}

void DescribedPage::goBack()
{
    if (leave())
        emit backRequested();
}

void DescribedPage::importSpreadsheet(const QString &table)
{
    // What is typed here is saved first: the table is read again once the rows are in.
    if (!leave())
        return;
    const QString path = services().files->chooseSpreadsheet(this);
    // An empty path means no spreadsheet was chosen.
    if (path.isEmpty())
        return;
    ImportDialog *dialog = nullptr;
    // The dialog's construction can throw; guarded reports the error and nothing is opened.
    if (!guarded([&] { dialog = new ImportDialog(m_store, table, path, this); }, this))
        return;
    // The dialog deletes itself when closed. It is shown with open(), which returns at once, and
    // check() runs once it is on screen.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->check();
}

void DescribedPage::openSearch()
{
    // The search context goes out only after the page has been left cleanly.
    if (leave())
        emit searchRequested(m_description.searchContext);
}

} // namespace terral
