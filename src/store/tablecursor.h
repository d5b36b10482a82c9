#pragma once
#include "store/rowcache.h"
#include "store/schema.h"
#include "store/tablestatements.h"
#include "store/value.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>
#include <vector>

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
//
// The cursor holds the rows' order (their rowids) and reads the rows themselves in windows as
// they are asked for, keeping a bounded number. What another program does to the file shows so:
// - rows it adds appear at the next refresh;
// - a row is the file's as of its last read; once another connection has written to the file,
//   the next window read forgets every kept row, so rows read from then on are current;
// - a row it deleted keeps its place until the next refresh and reads as empty;
// - a post or delete over a row it changed since the edit began (or since it was read) is refused
//   with the "changed elsewhere" message, over a row it deleted with the "deleted elsewhere" one
//   on a server (the file says "changed"), the pending values kept: nothing is written over its
//   change. On a server the row's version tells (it moves with every write, even of the same
//   values); on the file the stored values are compared with those the edit began from.
// - when the server stops answering, an action fails with the one "server away" error and the
//   cursor keeps its state and pending values; a post whose answer never came is looked up by the
//   next post, which takes it as done when the row holds it and posts again when not.
class TableCursor : public QObject
{
    Q_OBJECT
public:
    enum State { Browse, Edit, Insert };
    using Match = TextMatch;
    using Condition = TextCondition;
    // Rows read at once, and rows kept at most.
    static constexpr int windowRows = 64;
    static constexpr int keptRows = 4096;

    TableCursor(Database &db, const Table &table, QObject *parent = nullptr);

    const Table &table() const { return m_table; }
    QString name() const { return QLatin1String(m_table.name); }
    int columnCount() const { return int(m_table.columns.size()); }
    int columnIndex(const QString &name) const { return m_table.indexOf(name); }
    const Column &column(int col) const { return m_table.columns[size_t(col)]; }
    int width(int col) const;

    void open();
    bool isOpen() const { return m_open; }
    int rowCount() const { return int(m_order.size()); }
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
    // The first row, in this cursor's order, that meets every condition on its value text (the
    // pending record by its pending values); -1 when none does. Moves nothing.
    int findRow(const std::vector<Condition> &conditions) const;
    // Rows held in memory now (the bound of the row cache).
    int keptRowCount() const { return m_cache.size(); }

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    void refresh();
    // The answer to a post refused because the row changed elsewhere: the row as stored now becomes
    // what the edit began from, the columns the person changed keep their pending values and the
    // others show the stored ones; still in Edit. Throws RecordGone when the row was deleted.
    void rebase();
    // The current record's row as stored now, read afresh (to show beside the pending values);
    // `found` false, and no values, when it is gone or is the unsaved new record.
    std::vector<Value> storedNow(bool *found) const;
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
    std::vector<qint64> readOrder() const;
    void forgetRows();
    // The stored values of a row, read with its window when not kept.
    const std::vector<Value> &storedRow(int row) const;
    void readWindow(int row) const;
    RowCache::Rows readRows(const std::vector<qint64> &ids) const;
    std::vector<qint64> windowAround(int row) const;
    void keepRead(RowCache::Rows rows, const std::vector<qint64> &ids, qint64 version) const;
    qint64 dataVersion() const;
    int positionOf(qint64 rowid) const;
    // The row's values, then its version where rows have versions.
    std::vector<Value> readRow(qint64 rowid, bool *found) const;
    // Values per kept row: the columns, and the version where rows have versions.
    int storedWidth() const { return columnCount() + (m_versioned ? 1 : 0); }
    void beginEditOf(const std::vector<Value> &stored);
    void postInsert();
    void postEdit();
    // The new record at the current row stored under `rowid`.
    void keyNewRow(qint64 rowid);
    void finishPost(qint64 rowid, std::vector<Value> stored);
    void removeVersioned(qint64 id);
    void removeCompared(qint64 id);
    // The post before this one failed with its answer lost: done if the row holds it now.
    void settleUnsurePost();
    // Steps the statement, a duplicate named by the list and the value the person sees; an INSERT
    // gives the key of the new row.
    qint64 stepNamingDuplicates(Statement &st, bool inserting = false);

    Database &m_db;
    const Table &m_table;
    bool m_versioned = false;
    TableStatements m_statements;
    bool m_open = false;
    // The rowid of each row in order; the unsaved new record has none (unsavedRowid).
    std::vector<qint64> m_order;
    // Whether the rowids stand in ascending order, as read (an insert posted mid-table breaks it).
    bool m_ascending = true;
    mutable RowCache m_cache{keptRows};
    mutable qint64 m_dataVersion = -1;
    std::vector<Value> m_pending;  // the current record's values in Edit and Insert
    std::vector<Value> m_original; // in Edit, the stored values the edit began from
    Value m_version;               // in Edit, the version of the row the edit began from
    // A post or delete whose commit was sent and never answered: the row, and what it holds
    // (values and version) if the post was stored; nothing for a delete.
    struct UnsurePost {
        qint64 rowid = 0;
        std::vector<Value> row;
        bool removal = false;
    };
    std::optional<UnsurePost> m_unsure;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = Browse;
    QSet<int> m_changed;
    std::vector<PendingEditor *> m_editors;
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
