#pragma once
#include "store/schema.h"
#include "store/value.h"
#include <QList>
#include <QString>
#include <vector>

namespace store {

// How a row's value text is matched: whole, or as a prefix ignoring letter case.
enum class TextMatch { Exact, PrefixIgnoringCase };
struct TextCondition {
    int column;
    QString text;
    TextMatch match = TextMatch::Exact;
};

// The statements a table cursor runs on its table, in the store's SQL: rows by key, the keys of
// rows that meet conditions, and the writes. Where rows have versions, `version` names the column
// that carries one; it is read after the columns and guards every write.
class TableStatements
{
public:
    TableStatements(const Table &table, const QString &version);

    // The key, the columns and the version of the rows whose keys are bound to its `marks` places;
    // places left unbound match nothing.
    QString rowsByKey(int marks) const;
    // The columns and the version of the row whose key is bound.
    QString rowByKey() const;

    // The keys, ascending, of the rows whose value texts meet every condition, and what to bind.
    // A condition on a column the table lacks gives no statement.
    struct Search {
        QString sql;
        std::vector<Value> binds;
    };
    Search keysWhere(const std::vector<TextCondition> &conditions) const;

    // Every column bound in order; it gives the new row's key.
    QString insertRow() const;
    // Sets `columns` (bound in order), then binds the key. With versions the version the edit
    // began from is bound last, and the row's new version comes back.
    QString updateRow(const QList<int> &columns) const;
    // Binds the key; with versions, then the version the person was shown.
    QString deleteRow() const;

private:
    const Table &m_table;
    QString m_name;
    QString m_columns;
    QString m_version;
};

} // namespace store
