/*
 * Shows a store::Query as a Qt table model, reading cells from the query as they are painted. The
 * query's reset and row-removal signals are passed on as the model's own notifications. The
 * query's current row is marked with an arrow in the vertical header. Titles set with setTitles
 * replace the query's column names until the next reset.
 */
#include "search/resultmodel.h"
#include "core/error.h"
#include "store/query.h"

namespace terral {

ResultModel::ResultModel(store::Query &query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    connect(&m_query, &store::Query::aboutToReset, this, [this] {
        beginResetModel();
        // Titles belong to the old columns, so a reset drops them, and setTitles must be called
        // again afterwards.
        m_titles.clear();
    });
    connect(&m_query, &store::Query::resetDone, this, [this] {
        // Row numbers change with a reset or removal, so the marked row is forgotten and the old
        // arrow is not repainted.
        m_marked = -1;
        endResetModel();
    });
    connect(&m_query, &store::Query::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_query, &store::Query::rowRemoved, this, [this] {
        m_marked = -1;
        endRemoveRows();
    });
    connect(&m_query, &store::Query::currentChanged, this, &ResultModel::markCurrent);
}

int ResultModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_query.rowCount(); }

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query.columnCount();
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    try {
        QString text = m_query.text(index.row(), index.column());
        if (text.size() > shownLength) {
            // If character shownLength - 1 starts a surrogate pair, one fewer character is kept so
            // the pair is not split; U+2026 then marks the cut.
            text.truncate(text.at(shownLength - 1).isHighSurrogate() ? shownLength - 1 : shownLength);
            text += QChar(0x2026);
        }
        return text;
    } catch (const Error &) {
        // Rows are read as they are painted: a file that cannot be read now leaves the cell
        // empty, and the next paint asks again.
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Vertical)
        return section < rowCount() && section == m_query.currentRow() ? QStringLiteral("\u25B6") : QString();
    if (section >= columnCount())
        return {};
    return section < m_titles.size() ? m_titles[section] : m_query.columnName(section);
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultModel::markCurrent()
{
    // Only the sections whose arrow changes are repainted; the old one is skipped when it is
    // unchanged or out of range.
    const int old = m_marked;
    m_marked = m_query.currentRow();
    if (old >= 0 && old < rowCount() && old != m_marked)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (m_marked >= 0 && m_marked < rowCount())
        emit headerDataChanged(Qt::Vertical, m_marked, m_marked);
}

void ResultModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace terral
