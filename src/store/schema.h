#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace store {

enum class Kind : char {
    Text = 'T',     // VARCHAR(n)
    LongText = 'M', // TEXT
    Date = 'D',     // ISO-8601 text
    Number = 'N',   // REAL, computed with
    Quantity = 'Q', // REAL, only shown and searched
    Count = 'I'     // INTEGER
};

struct Column {
    const char *name;
    Kind kind;
    int width; // characters, text columns only
    bool required = false;
};

struct Table {
    const char *name;
    std::vector<Column> columns;
    int indexOf(const QString &column) const;
    QString createStatement() const;
};

namespace schema {
// Tables in the order the datasets open.
const std::vector<Table> &tables();
const Table *table(const QString &name);
// Every column name has one kind throughout the schema.
Kind kindOf(const QString &column, bool *known = nullptr);
QString declaredType(const Column &c);
// Statements that build an empty database: tables, indexes.
QStringList createStatements();

// An index that serves a search's order: the table sorted by its first `positions` columns as the
// search sorts them ("order by 1", "order by 1,2"), ties by key. Without one, a search over a
// million rows reads and sorts every row before its first window shows.
struct OrderIndex {
    QString name;
    const Table *table;
    int positions;
};
const std::vector<OrderIndex> &orderIndexes();

// A column as a file declares it.
struct DeclaredColumn {
    QString name;
    QString type;
    bool notNull = false;
};
// Where a file's tables differ from the program's, one line for a person each, in table order;
// empty when they agree. `columnsOf` gives a table's declared columns in order, none when the file
// lacks the table. Opening a store and checking a file both ask this, so they say the same.
QStringList tableProblems(const std::function<std::vector<DeclaredColumn>(const Table &)> &columnsOf);
}

} // namespace store
