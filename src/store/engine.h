#pragma once
#include "core/error.h"
#include "store/schema.h"
#include "store/value.h"
#include <QString>
#include <memory>
#include <vector>

namespace store {

class RowSet;

// The seam between the store and the engine that keeps the data. Everything above it (values
// and their texts, the schema, the cursor's states, the row window, result paging, the Jet-style
// lines' translation, the errors a person reads) is the same for every engine; an engine gives
// prepared statements, transactions, row keys, a change mark and its own pieces of SQL.
//
// A row key is the engine's name for a row, handed around as a 64-bit number that nothing above
// the engine reads meaning into, beyond ordering it: SQLite's rowid; on a server engine, an
// identity column the engine adds to every table.
//
// Matching on the text a person sees (a value shown as "1.234,50" found by "1.234") runs on SQLite
// as functions of ours called inside the query. An engine that cannot call them keeps the rest of
// the filter in SQL and leaves the displayed-text terms to the store, which checks them over the
// candidate rows with the same formatting code (valuetext, dialect::like): the server narrows by
// everything else, the client never formats in SQL, and both engines find the same rows.

// One prepared statement of an engine. Failures are reported by return value: the statement's
// owner turns them into the connection's last error.
class EngineStatement
{
public:
    virtual ~EngineStatement() = default;
    virtual bool bind(int index, const Value &v) = 0; // 1-based
    virtual bool bindKey(int index, qint64 key) = 0;
    // 1: a row is ready; 0: done; -1: failed.
    virtual int step() = 0;
    // Runs an INSERT, giving the key of the row it added. False when it failed.
    virtual bool insert(qint64 *key) = 0;
    // Ready to run again, bindings cleared (and reading in pieces no longer asked for).
    virtual void reset() = 0;
    // The caller reads this run's rows once, and there may be more than fit in memory: an engine
    // that would otherwise hold the whole result reads it a piece at a time. A file engine reads
    // row by row anyway.
    virtual void readInPieces() {}
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual Value value(int i) const = 0;
    virtual bool isNull(int i) const = 0;
    virtual qint64 key(int i) const = 0;
    // The value's text as a person reads it, into a reused string.
    virtual void valueText(QString &into, int column, Kind kind) const = 0;
    // Every remaining row into `rows`: column `keyColumn` (or -1) is the row key, columns from
    // `first` on the values. False when stepping failed.
    virtual bool readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first) = 0;
};

// Rows added to one table one after another, their keys not asked back, nothing else run on the
// connection meanwhile: a copy of a whole table.
class EngineRowStream
{
public:
    virtual ~EngineRowStream() = default;
    virtual void add(const std::vector<Value> &values) = 0; // throws terral::Error
    // Every row added is in the table's transaction; throws terral::Error when the engine refused one.
    virtual void finish() = 0;
};

// One connection of an engine.
class Engine
{
public:
    virtual ~Engine() = default;
    // Throws terral::Error. A persistent statement is kept for the connection's life.
    virtual std::unique_ptr<EngineStatement> prepare(const QString &sql, bool persistent) = 0;
    virtual void exec(const QString &sql) = 0; // throws terral::Error
    // Ends a transaction where nothing may be thrown (a destructor).
    virtual void endQuietly(bool commit) = 0;
    virtual bool inTransaction() const = 0;
    // Moves when another connection commits, never for this one's own writes. Inside a read
    // transaction it also starts the snapshot the later reads see.
    virtual qint64 changeMark() = 0;
    // The keys of a table's rows, ascending.
    virtual std::vector<qint64> keysInOrder(const QString &table) = 0;
    // Rows the last INSERT, UPDATE or DELETE changed; the key the last INSERT gave its row.
    virtual qint64 changedRows() const = 0;
    virtual qint64 lastInsertKey() const = 0;
    // The error for the connection's last failure, in the user's words.
    virtual terral::Error lastError(const QString &sql) const = 0;
    // The columns the engine declares for a table, in stored order.
    virtual std::vector<schema::DeclaredColumn> declaredColumns(const Table &table) = 0;
    // The statement that makes an order index, in this engine's SQL, doing nothing when it is there.
    virtual QString orderIndexStatement(const schema::OrderIndex &index) const = 0;
    virtual bool hasIndex(const QString &name) = 0;
    // A stream of rows into the table, or none where rows added one by one cost no more.
    virtual std::unique_ptr<EngineRowStream> rowStream(const Table &) { return nullptr; }
    // A row's version: a column of every row that moves whenever the row is written, also with the
    // values it had (a server's transaction stamp). Empty for an engine without one: a post then
    // compares the stored values with those the edit began from.
    virtual QString rowVersion() const { return QString(); }
};

} // namespace store
