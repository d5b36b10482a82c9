#pragma once
#include "store/rowset.h"
#include "store/schema.h"
#include <QObject>
#include <QPointer>
#include <QSet>

namespace store {

class Database;
class Statement;

// Something that holds typed text and writes it into the current record only when asked (a
// control that writes when left). The table cursor asks before every post and move; a refused
// text throws terral::Error and stops them.
class PendingEditor
{
public:
    virtual ~PendingEditor() = default;
    virtual void writePending() = 0;
};

// The one open view of a table: its rows in stored order, the current record,
// the state and the pending values. Shared by everything that touches the table.
class TableCursor : public QObject
{
    Q_OBJECT
public:
    enum State { Browse, Edit, Insert };
    enum class Match { Exact, PrefixIgnoringCase };

    TableCursor(Database &db, const Table &table, QObject *parent = nullptr);

    const Table &table() const { return m_table; }
    QString name() const { return QLatin1String(m_table.name); }
    int columnCount() const { return int(m_table.columns.size()); }
    int columnIndex(const QString &name) const { return m_table.indexOf(name); }
    const Column &column(int col) const { return m_table.columns[size_t(col)]; }
    int width(int col) const;

    void open();
    int rowCount() const { return m_rows.rowCount(); }
    bool isEmpty() const { return rowCount() == 0; }
    int currentRow() const { return m_current; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    State state() const { return m_state; }
    bool isModified() const { return !m_changed.isEmpty(); }
    bool isNewRow(int row) const { return m_state == Insert && row == m_current; }

    // Value text of the current record (pending values included); empty with no record.
    QString text(int col) const;
    QString text(const QString &column) const;
    QString text(int row, int col) const;
    Value value(int col) const;
    // Writes value text into the current record, entering Edit first; throws on a refused text.
    void setText(int col, const QString &text);
    void setText(const QString &column, const QString &text);

    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);
    // Finds the first row whose column matches; the current row stays when none does.
    bool locate(const QString &column, const QString &value, Match match = Match::PrefixIgnoringCase);

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    void refresh();
    // What a move does first: post a changed record, drop an untouched Edit or Insert.
    void checkBrowseMode();
    // Editors asked to write before every post and move, in the order added. The cursor does not
    // own them; an editor must be removed before it goes (PendingEditorRegistration does both).
    void addPendingEditor(PendingEditor *editor);
    void removePendingEditor(PendingEditor *editor);
    // Writes what the registered editors hold.
    void updateRecord();

signals:
    void aboutToReset();
    void resetDone();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged();
    void stateChanged();
    void fieldChanged(int col);

private:
    void startNew(int at);
    void setCurrent(int row);
    void setState(State s);
    RowSet read() const;
    void stepNamingDuplicates(Statement &st);

    Database &m_db;
    const Table &m_table;
    RowSet m_rows;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = Browse;
    QSet<int> m_changed;
    std::vector<PendingEditor *> m_editors;
    std::vector<Value> m_backup;
};

// Keeps an editor registered with a table cursor for as long as both live, whichever goes first.
class PendingEditorRegistration
{
public:
    PendingEditorRegistration(TableCursor &cursor, PendingEditor &editor);
    ~PendingEditorRegistration();
    PendingEditorRegistration(const PendingEditorRegistration &) = delete;
    PendingEditorRegistration &operator=(const PendingEditorRegistration &) = delete;

private:
    QPointer<TableCursor> m_cursor;
    PendingEditor &m_editor;
};

} // namespace store
