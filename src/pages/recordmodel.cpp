/*
 * Presents a table cursor's rows to Qt views: RecordModel shows chosen cursor columns as sections,
 * and ListColumnModel shows one column as a list. Both turn the cursor's announce/complete signal
 * pairs into Qt's begin/end row and reset calls, so views stay in step with inserts, removals and
 * reloads. RecordModel also keeps the row carrying the record marker in m_marked and reports its
 * moves through markerMoved, holding off while a row change sits between its two signals. Cell
 * edits go through write, which checks dates, makes the edited row current and sets the text;
 * setData turns a thrown refusal into the refused signal.
 */
#include "pages/recordmodel.h"
#include "core/messages.h"
#include "core/error.h"
#include "store/tablecursor.h"
#include "store/value.h"

namespace terral {

// Validity is tested first, so a null or invalid date is refused before its year is read; a date
// in 1899 fails the range.
bool isPickableDate(const QDate &date) { return date.isValid() && date.year() >= 1900 && date.year() <= 9999; }

RecordModel::RecordModel(store::TableCursor &cursor, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_cursor(cursor)
{
    // Each named column is resolved once to the cursor's index; section n then reads m_columns[n],
    // so section 0 holds the cursor index of the first GridColumn.
    for (const GridColumn &c : columns) {
        const int col = cursor.columnIndex(c.column);
        // An unknown column name throws from the constructor, so no model exists with a section
        // that has no cursor column.
        if (col < 0)
            throw terral::Error(messages::tableFieldNotFound(cursor.name(), c.column));
        m_columns << col;
        m_titles << c.title;
    }
    using C = store::TableCursor;
    // m_changing stays true from each announcement to its completion, so markCurrent, if triggered
    // in between, does not read rows while the model is mid-change.
    connect(&cursor, &C::aboutToInsertRow, this, [this](int row) {
        m_changing = true;
        beginInsertRows(QModelIndex(), row, row);
    });
    connect(&cursor, &C::rowInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(&cursor, &C::aboutToRemoveRow, this, [this](int row) {
        m_changing = true;
        // A removal at or before the marked row means m_marked no longer names the same row, so
        // the mark is cleared rather than shifted.
        if (m_marked >= row)
            m_marked = -1;
        beginRemoveRows(QModelIndex(), row, row);
    });
    connect(&cursor, &C::rowRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(&cursor, &C::aboutToReset, this, [this] {
        m_changing = true;
        // A reset may change every row, so the marked row is forgotten before the views drop their
        // rows.
        m_marked = -1;
        beginResetModel();
    });
    connect(&cursor, &C::resetDone, this, [this] {
        endResetModel();
        m_changing = false;
        // m_changing must be false before this call, or markCurrent would return without placing
        // the marker afresh.
        markCurrent();
    });
    connect(&cursor, &C::rowChanged, this, [this](int row) {
        // rowChanged may name a row outside the model, such as -1; with no columns, columnCount()
        // - 1 would be -1 and the index invalid.
        if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
    });
    connect(&cursor, &C::currentChanged, this, &RecordModel::markCurrent);
    connect(&cursor, &C::stateChanged, this, &RecordModel::markCurrent);
    // The first marker is taken without emitting, since no view is attached yet.
    m_marked = cursor.currentRow();
}

int RecordModel::sectionOf(const QString &column) const
{
    // Gives -1 when the column is not among the shown ones.
    return m_columns.indexOf(m_cursor.columnIndex(column));
}

int RecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cursor.rowCount();
}

int RecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from other models, out of range, or with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int col = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            QString text = m_cursor.text(index.row(), col);
            if (role == Qt::DisplayRole && text.size() > shownLength) {
                // With shownLength 1000, a 1500-character text keeps 1000 characters and an
                // ellipsis; if the 1000th is the high half of a surrogate pair it keeps 999, so
                // the pair is not split.
                text.truncate(text.at(shownLength - 1).isHighSurrogate() ? shownLength - 1 : shownLength);
                text += QChar(0x2026);
            }
            return text;
        } catch (const terral::Error &) {
            // Rows are read as they are painted; a file that cannot be read now leaves the cell
            // empty, and the next paint asks again.
            return QVariant();
        }
    case Qt::TextAlignmentRole: {
        const store::Kind kind = m_cursor.column(col).kind;
        const bool number = kind == store::Kind::Number || kind == store::Kind::Quantity || kind == store::Kind::Count;
        // Number, Quantity and Count columns are right-aligned, every other kind left-aligned.
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
    // Only the current row's vertical header shows a marker; every other row gets an empty text.
    if (section != m_cursor.currentRow())
        return QString();
    // The record marker: browsing, editing, a new record.
    switch (m_cursor.state()) {
    case store::TableCursor::Browse: return QStringLiteral("\u25B6");
    case store::TableCursor::Edit: return QStringLiteral("I");
    case store::TableCursor::Insert: return QStringLiteral("*");
    }
    return QVariant();
}

Qt::ItemFlags RecordModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void RecordModel::write(const QModelIndex &index, const QString &text)
{
    // Compared against the whole EditRole text, not the shortened display text; an unchanged text
    // returns before any check or cursor move.
    if (!index.isValid() || text == index.data(Qt::EditRole).toString())
        return;
    const int col = m_columns[index.column()];
    // An empty or blank text skips the date check, so a date cell can be cleared.
    if (m_cursor.column(col).kind == store::Kind::Date && !text.trimmed().isEmpty()) {
        // A date cell takes the dates a date picker takes, and no other.
        const auto iso = store::valuetext::parseDateTimeToIso(text);
        // Only a parsed value is range-checked; the first ten characters of the ISO text are its
        // date part.
        if (iso && !isPickableDate(QDate::fromString(iso->left(10), Qt::ISODate)))
            throw terral::Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    // The record is made current before setText, so the text lands in the edited row and not the
    // previous current one.
    if (index.row() != m_cursor.currentRow())
        m_cursor.moveTo(index.row());
    m_cursor.setText(col, text);
}

bool RecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    try {
        write(index, value.toString());
    } catch (const terral::Error &e) {
        emit refused(e.message());
        return false;
    }
    return true;
}

void RecordModel::markCurrent()
{
    if (m_changing)
        return;
    const int rows = rowCount();
    // A stored or new row outside the model counts as none; old == now still emits, so a state
    // change in place repaints the marker.
    const int old = m_marked >= 0 && m_marked < rows ? m_marked : -1;
    m_marked = m_cursor.currentRow();
    const int now = m_marked >= 0 && m_marked < rows ? m_marked : -1;
    // Nothing is emitted when neither row is shown.
    if (old >= 0 || now >= 0)
        emit markerMoved(old, now);
}

ListColumnModel *ListColumnModel::shared(store::TableCursor &cursor, int column)
{
    // One model per column, found by object name among the cursor's direct children; a second call
    // for column 3 returns the model made by the first.
    const QString name = QStringLiteral("ListColumnModel_%1").arg(column);
    if (auto *m = cursor.findChild<ListColumnModel *>(name, Qt::FindDirectChildrenOnly))
        return m;
    // The constructor parents the model to the cursor, which thereby owns it.
    auto *m = new ListColumnModel(cursor, column);
    m->setObjectName(name);
    return m;
}

ListColumnModel::ListColumnModel(store::TableCursor &cursor, int column)
    : QAbstractListModel(&cursor), m_cursor(cursor), m_column(column)
{
    using C = store::TableCursor;
    // Only structure is forwarded here; this model keeps no marker and no changing flag.
    connect(&cursor, &C::aboutToInsertRow, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(&cursor, &C::rowInserted, this, [this] { endInsertRows(); });
    connect(&cursor, &C::aboutToRemoveRow, this, [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(&cursor, &C::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&cursor, &C::aboutToReset, this, [this] { beginResetModel(); });
    connect(&cursor, &C::resetDone, this, [this] { endResetModel(); });
    connect(&cursor, &C::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::EditRole});
    });
}

int ListColumnModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_cursor.rowCount(); }

QVariant ListColumnModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        return m_cursor.text(index.row(), m_column);
    } catch (const terral::Error &) {
        return QVariant(); // as a grid cell: shown empty, asked again on the next paint
    }
}

} // namespace terral
