#pragma once
#include <QAbstractTableModel>
#include <QStringList>

namespace store { class Query; }

namespace terral {

// The rows of a general query for a read-only grid: one column per query column,
// titled by position where a title was set, else by the column's name. The row
// header marks the query's current row.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultModel(store::Query &query, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Titles by position; a new result drops them.
    void setTitles(const QStringList &titles);
    // A cell and its tooltip show at most this many characters of a value, then "…": painting a long
    // text (a history description) lays all of it out on every paint.
    static constexpr int shownLength = 1000;
    store::Query &query() const { return m_query; }

private:
    void markCurrent();

    store::Query &m_query;
    QStringList m_titles;
    int m_marked = -1;
};

} // namespace terral
