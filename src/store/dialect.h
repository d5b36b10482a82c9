#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QRegularExpression;
class QRegularExpressionMatch;

namespace store {

struct Table;

// Turns the statements the program composes (Jet SQL lines) into SQLite.
// Everything that depends on the engine's SQL lives here.
struct Translated {
    QString sql;        // what SQLite runs
    QString table;      // the table read from, when there is one
    bool rowidColumn = false; // a hidden first column carries the rowid
    int parameterCount = 0;
    // For a statement that reads every column of one table, with at most a condition and an order
    // (what a search composes), the same rows as two statements built from those parts, for a
    // reader that pages: `keys` gives only the row keys, in the result's order; `ordered` gives
    // the rows themselves in that order, the key first. Both order by the same terms, the key last,
    // so that rows alike in every term come in one order whatever plan the engine picks. Empty for
    // any other statement.
    QString keys;
    QString ordered;
};

namespace dialect {
Translated translate(const QStringList &lines);
// How "order by N" sorts the table's column at position N (1-based), in the file's SQL: one or
// more terms, without the key.
QStringList positionTerms(const Table &table, int position);
// SQLite function that matches a value by its value text: terral_like(value, kind, pattern).
constexpr const char *likeFunction = "terral_like";
// SQLite function that compares a value's value text with a text, whole or as a prefix ignoring
// case: terral_match(value, kind, text, prefix).
constexpr const char *matchFunction = "terral_match";
constexpr const char *rowidName = "terral_rowid";
// LIKE on texts: '%' any run, '_' one character, letter case ignored (accents too).
bool like(const QString &text, const QString &pattern);
// A temporary table of the connection keyed by a text column `k`, with an integer column `line`:
// one tree, found and added to once per imported line.
QString createKeysTable(const QString &name);
// `in` with every match of `re` replaced by what `f` makes of it.
QString replaceAll(const QString &in, const QRegularExpression &re,
                   const std::function<QString(const QRegularExpressionMatch &)> &f);
}

} // namespace store
