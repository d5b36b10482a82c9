#pragma once
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDate>
#include <QList>

namespace store { class TableCursor; }

namespace terral {

// The dates a date picker or a date cell takes: years 1900 to 9999.
bool isPickableDate(const QDate &date);

struct GridColumn {
    QString column;
    QString title;
};

// The rows of a table cursor as a table model: one row per record in stored order, the given
// columns as value text. It follows the cursor's notifications row by row and never shows
// messages itself: a refused cell text is reported through refused().
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordModel(store::TableCursor &cursor, const QList<GridColumn> &columns, QObject *parent = nullptr);

    store::TableCursor &cursor() const { return m_cursor; }
    // A cell shows (DisplayRole) at most this many characters of its value, then "…": a cell is one
    // line of a few hundred pixels, and painting a long text lays all of it out on every paint. Its
    // editor gets the whole value (EditRole).
    static constexpr int shownLength = 1000;
    // The cursor's column shown in a section.
    int cursorColumn(int section) const { return m_columns.value(section, -1); }
    int sectionOf(const QString &column) const;
    // Between a cursor's announcement of a row change and its completion.
    bool isChanging() const { return m_changing; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Writes a cell's text into its record, making that record current first. A text equal to
    // what the cell shows changes nothing. Throws terral::Error when refused.
    void write(const QModelIndex &index, const QString &text);

signals:
    void refused(const QString &message);
    // The record marker left row `old` for row `now` (either -1 when none), or changed its look in
    // place (old == now). The vertical header repaints just those rows: headerDataChanged would
    // make the view measure its whole header and lay out again on every move.
    void markerMoved(int old, int now);

private:
    void markCurrent();

    store::TableCursor &m_cursor;
    QList<int> m_columns;
    QStringList m_titles;
    bool m_changing = false;
    int m_marked = -1; // the row whose header shows the record marker
};

// One column of a table cursor's rows as a list: the items of every lookup list drawn from that
// column, shared by all of them and read from the cursor as they are shown.
class ListColumnModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The one model of the column, made with the first list that asks and owned by the cursor.
    static ListColumnModel *shared(store::TableCursor &cursor, int column);

    store::TableCursor &cursor() const { return m_cursor; }
    int column() const { return m_column; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ListColumnModel(store::TableCursor &cursor, int column);
    store::TableCursor &m_cursor;
    int m_column;
};

} // namespace terral
