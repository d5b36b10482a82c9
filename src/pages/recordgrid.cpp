#include "pages/recordgrid.h"
#include "ui/errorview.h"
#include "core/messages.h"
#include "pages/boundcontrols.h"
#include "core/services.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace terral {

// Cell editors are single lines; the grid asks for the open one before a post or a move.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(RecordGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        store::TableCursor &cursor = m_grid->cursor();
        const int col = m_grid->recordModel()->cursorColumn(index.column());
        if (col >= 0 && cursor.column(col).kind == store::Kind::Text && cursor.width(col) > 0)
            editor->setMaxLength(cursor.width(col));
        // Typing in a cell puts the table into Edit, as typing in a field does.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [this] { editOnTyping(m_grid->cursor(), m_grid); });
        m_open = editor;
        m_index = index;
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_open)
            m_open = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // The grid writes the cell itself, once, when the user leaves it (a move, a post, Return, a
    // control outside the grid): a write here too would show a refusal twice, and the view would
    // drop the refused text when it closes the editor.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object != m_open.data())
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            const auto *press = static_cast<QKeyEvent *>(event);
            const int key = press->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_grid->writeCellEditor();
                return true;
            }
            // Tab goes on from the written cell as it does from the grid; a refused text keeps
            // the cell open.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                if (m_grid->writeCellEditor()) {
                    QKeyEvent again(QEvent::KeyPress, key, press->modifiers(), press->text());
                    QCoreApplication::sendEvent(m_grid, &again);
                }
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const QWidget *now = QApplication::focusWidget();
            // Into the grid (a click on another cell), a message box or another window: the grid's
            // move writes the text, or it stays open.
            if (!now || now == m_grid || m_grid->isAncestorOf(now) || now->window() != m_grid->window()
                || !focusLeaves(static_cast<QFocusEvent *>(event)->reason()))
                return false;
            m_grid->writeCellEditor();
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The whole record is highlighted; the cell that Tab and typing reach is framed, in the
        // colour of the tiles' focus frame, while the grid has the focus.
        if (index != m_grid->currentIndex() || !m_grid->hasFocus())
            return;
        painter->save();
        painter->setPen(QPen(currentCellFrame, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

    static inline const QColor currentCellFrame{255, 204, 0};

    // Cast only here: while the editor is being destroyed it is no longer a QLineEdit.
    QLineEdit *openEditor() const { return qobject_cast<QLineEdit *>(m_open.data()); }
    QModelIndex openIndex() const { return m_index; }

private:
    RecordGrid *m_grid;
    // Held as a QObject: events still reach the filter from the editor's destructor.
    mutable QPointer<QObject> m_open;
    mutable QPersistentModelIndex m_index;
};

// The record marker column: fixed width, so that no change of a marker makes the view measure
// the sections again; a moved marker repaints only its two rows.
class MarkerHeader : public QHeaderView
{
public:
    MarkerHeader(int width, QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the header a table view makes for itself.
        setSectionsClickable(true);
        setHighlightSections(true);
        setFixedWidth(width);
    }

    QSize sizeHint() const override { return QSize(minimumWidth(), defaultSectionSize()); }

    void repaintRow(int row)
    {
        if (row >= 0 && row < count())
            updateSection(row);
    }
};

RecordGrid::RecordGrid(store::TableCursor &cursor, const QList<GridColumn> &columns, QWidget *parent)
    : QTableView(parent), m_model(new RecordModel(cursor, columns, this)), m_delegate(new CellDelegate(this))
{
    auto *marker = new MarkerHeader(16, this);
    setVerticalHeader(marker);
    // Sized before the rows arrive: afterwards each setting walks every one of a million sections.
    marker->setSectionResizeMode(QHeaderView::Fixed);
    marker->setDefaultSectionSize(fontMetrics().height() + 6);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    for (int s = 0; s < m_model->columnCount(); ++s) {
        const store::Kind kind = m_model->cursor().column(m_model->cursorColumn(s)).kind;
        const int width = kind == store::Kind::Date ? fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 "))
                        : kind == store::Kind::Text
                            ? fontMetrics().averageCharWidth() * std::clamp(cursor.width(m_model->cursorColumn(s)), 8, 22)
                            : fontMetrics().averageCharWidth() * 11;
        setColumnWidth(s, std::max(width + 8, fontMetrics().horizontalAdvance(columns[s].title) + 12));
    }
    horizontalHeader()->setStretchLastSection(columns.size() == 1);

    using C = store::TableCursor;
    connect(&cursor, &C::currentChanged, this, &RecordGrid::followCursor);
    connect(&cursor, &C::resetDone, this, &RecordGrid::followCursor);
    connect(&cursor, &C::stateChanged, this, [this] {
        if (this->cursor().state() != C::Insert)
            m_newRowHere = false;
        // A post writes the open cell first; still open in Browse means the record was cancelled.
        if (this->cursor().state() == C::Browse && cellEditor())
            closeEditor(cellEditor(), QAbstractItemDelegate::RevertModelCache);
    });
    connect(m_model, &RecordModel::markerMoved, marker, [marker](int old, int now) {
        marker->repaintRow(old);
        if (now != old)
            marker->repaintRow(now);
    });
    connect(m_model, &RecordModel::refused, this, [](const QString &message) { showError(message); });
    connect(qApp, &QApplication::focusChanged, this, &RecordGrid::focusMoved);
    m_pendingRegistration =
        std::make_unique<store::PendingEditorRegistration>(cursor, static_cast<store::PendingEditor &>(*this));
    followCursor();
}

RecordGrid::~RecordGrid()
{
    // Focus changes while the children go must not reach a half-destroyed grid.
    disconnect(qApp, nullptr, this, nullptr);
}

QLineEdit *RecordGrid::cellEditor() const { return m_delegate->openEditor(); }

template <typename F> bool RecordGrid::attempt(F &&operation)
{
    try {
        operation();
    } catch (const terral::Error &e) {
        presentRefusal(cursor(), e, this);
        // A refused cell keeps its text and the focus, to be corrected or dropped with Escape.
        if (QLineEdit *editor = cellEditor(); editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool RecordGrid::writeCellEditor()
{
    return attempt([this] { commitCellEditor(); });
}

void RecordGrid::followCursor()
{
    if (m_model->isChanging())
        return;
    const int row = cursor().currentRow();
    ++m_following;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, column);
        if (index != currentIndex() || !selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    --m_following;
}

void RecordGrid::moveCursorTo(int row)
{
    attempt([&] { cursor().moveTo(row); });
}

void RecordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A row chosen in the view (mouse, Ctrl+Home …) becomes the current record; the cursor may
    // refuse the move or shift rows, and the view then follows the cursor instead.
    if (!m_following && !m_model->isChanging() && current.isValid() && current.row() != cursor().currentRow()) {
        moveCursorTo(current.row());
        if (cursor().currentRow() != current.row()) {
            followCursor();
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void RecordGrid::mousePressEvent(QMouseEvent *event)
{
    // The press asked for the focus; a field holding a refused text kept it, and the click is void.
    const QWidget *focus = window()->focusWidget();
    if (focus && focus != this && !isAncestorOf(focus)) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on another cell of the record leaves the open cell: its text is written first.
    if (cellEditor() && index.isValid() && index != m_delegate->openIndex() && index.row() == cursor().currentRow()
        && !writeCellEditor()) {
        event->accept();
        return;
    }
    if (index.isValid() && index.row() != cursor().currentRow()) {
        moveCursorTo(index.row());
        if (cursor().currentRow() != index.row()) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void RecordGrid::moveUp()
{
    store::TableCursor &c = cursor();
    if (!attempt([&] { c.updateRecord(); }))
        return;
    // Up from an untouched new last row only drops it.
    if (c.state() == store::TableCursor::Insert && !c.isModified() && c.currentRow() == c.rowCount() - 1)
        attempt([&] { c.cancel(); });
    else
        attempt([&] { c.prior(); });
}

void RecordGrid::moveDown()
{
    store::TableCursor &c = cursor();
    if (!attempt([&] { c.updateRecord(); }))
        return;
    if (c.state() == store::TableCursor::Insert && !c.isModified()) {
        // No second new record below an untouched one; inside the table, down drops it.
        if (c.currentRow() < c.rowCount() - 1)
            attempt([&] { c.cancel(); });
        return;
    }
    if (c.currentRow() >= c.rowCount() - 1)
        startNew(true);
    else
        attempt([&] { c.next(); });
}

void RecordGrid::startNew(bool atEnd)
{
    store::TableCursor &c = cursor();
    if (attempt([&] { atEnd ? c.append() : c.insert(); }) && c.state() == store::TableCursor::Insert)
        m_newRowHere = true;
}

void RecordGrid::deleteCurrent()
{
    store::TableCursor &c = cursor();
    if (c.currentRow() < 0)
        return;
    QString question;
    if (m_deleteQuestion && !guarded([&] { question = m_deleteQuestion(); }, this))
        return;
    if (question.isEmpty())
        question = messages::deleteRecordQuestion();
    if (services().messages->confirm(question, messages::confirmTitle()))
        attempt([&] { c.remove(); });
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    store::TableCursor &c = cursor();
    switch (event->key()) {
    case Qt::Key_Up:
        if (mods != Qt::NoModifier)
            break;
        moveUp();
        return event->accept();
    case Qt::Key_Down:
        if (mods != Qt::NoModifier)
            break;
        moveDown();
        return event->accept();
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (mods != Qt::NoModifier)
            break;
        const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
        const int page = std::max(1, viewport()->height() / rowHeight - 1);
        const int step = event->key() == Qt::Key_PageUp ? -page : page;
        if (c.rowCount() > 0)
            moveCursorTo(std::clamp(std::max(c.currentRow(), 0) + step, 0, c.rowCount() - 1));
        return event->accept();
    }
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            break;
        startNew(false);
        return event->accept();
    case Qt::Key_Delete:
        if (mods != Qt::ControlModifier)
            break;
        deleteCurrent();
        return event->accept();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Plain Tab reaches focusNextPrevChild; with Ctrl it is the way out of the grid.
        if (!(mods & Qt::ControlModifier))
            break;
        leaveGrid(event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return event->accept();
    case Qt::Key_Escape:
        // A cell being edited takes its own Escape; this one drops the record's pending values.
        if (c.state() != store::TableCursor::Browse)
            attempt([&] { c.cancel(); });
        return event->accept();
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

bool RecordGrid::atTabEdge(bool next) const
{
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return true;
    if (next)
        return at.row() >= m_model->rowCount() - 1 && at.column() >= m_model->columnCount() - 1;
    return at.row() <= 0 && at.column() <= 0;
}

bool RecordGrid::focusNextPrevChild(bool next)
{
    if (!tabKeyNavigation() || !atTabEdge(next))
        return QTableView::focusNextPrevChild(next);
    leaveGrid(next);
    return true;
}

void RecordGrid::leaveGrid(bool next)
{
    if (cellEditor() && !writeCellEditor())
        return;
    // The item view's own step would only move between cells.
    QWidget::focusNextPrevChild(next);
}

void RecordGrid::focusInEvent(QFocusEvent *event)
{
    // Tabbing in starts at the current record's first cell, Shift+Tab at its last, so that the
    // walk through the cells ends where the grid is left. The record itself stays.
    const QModelIndex at = currentIndex();
    const bool tab = event->reason() == Qt::TabFocusReason, backtab = event->reason() == Qt::BacktabFocusReason;
    if (at.isValid() && (tab || backtab)) {
        const int column = tab ? 0 : m_model->columnCount() - 1;
        if (column != at.column())
            setCurrentIndex(m_model->index(at.row(), column));
    }
    QTableView::focusInEvent(event);
}

void RecordGrid::commitCellEditor()
{
    QLineEdit *editor = m_delegate->openEditor();
    const QModelIndex index = m_delegate->openIndex();
    if (!editor || !index.isValid())
        return;
    m_model->write(index, editor->text());
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RecordGrid::focusMoved(QWidget *old, QWidget *now)
{
    if (!now)
        return;
    const auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
    // Only a move to another control of this window leaves the grid; a message box does not.
    if (!inside(old) || inside(now) || now->window() != window())
        return;
    store::TableCursor &c = cursor();
    if (m_newRowHere && c.state() == store::TableCursor::Insert && !c.isModified())
        attempt([&] { c.cancel(); });
}

} // namespace terral
