/*
 * Query runs the store's statements, translated by dialect::translate, and presents the result as
 * rows with a current-row cursor, signalling views on reset, row removal and cursor moves. A
 * result is either read whole into m_rows, or, on demand, held as an ordered vector of row keys
 * whose values are read by rowid in windows and kept in m_kept. setSql and setParameter prepare
 * the statement; open, stream or openInOrder read it; text and walk format values by column kind.
 * removeRow deletes a row only if it still holds what was shown, and order() with openInOrder()
 * saves and restores an on-demand result's keys.
 */
#include "store/query.h"
#include "store/database.h"
#include "core/error.h"
#include "core/messages.h"
#include <algorithm>

namespace store {

Query::Query(Database &db, QObject *parent) : QObject(parent), m_db(db) {}

void Query::close()
{
    // An already closed, empty query sends no reset signals.
    if (!m_open && m_rows.rowCount() == 0 && m_keys.empty())
        return;
    // Every aboutToReset is followed by resetDone, so views always see the pair.
    emit aboutToReset();
    m_open = false;
    m_rows.reset(0);
    m_onDemand = false;
    m_keys.clear();
    m_kept.clear();
    m_names.clear();
    m_kinds.clear();
    m_current = -1;
    m_eof = true;
    emit resetDone();
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_lines = lines;
    m_params.clear();
}

// The name is ignored and positions count from 0; bindings binds position i as parameter i + 1.
// setParameter(2, …) on an empty list leaves two empty texts before the text.
void Query::setParameter(int position, const QString &, const QString &text)
{
    while (m_params.size() <= position)
        m_params << QString();
    m_params[position] = text;
}

// For a statement that reads every column of its one table: the statement of its rows' keys and
// the one of its rows, in the same order. Otherwise no keys, and the statement as it is.
struct OrderedStatements {
    QString keys;
    QString rows;
};

static OrderedStatements orderedStatements(const Translated &t, int columns)
{
    // The key form needs key statements from the translator and a result of the table's columns
    // plus one, the rowid first, so a table of 5 columns needs 6 result columns.
    const Table *table = schema::table(t.table);
    // A file's table with columns the program does not know reads whole.
    if (t.keys.isEmpty() || !table || columns != int(table->columns.size()) + 1)
        return {QString(), t.sql};
    return {t.keys, t.ordered};
}

const Query::Columns &Query::columnsOf(const Statement &st, int first)
{
    const int n = st.columnCount();
    auto known = m_columns.constFind(st.sql());
    // Cached by statement text and rebuilt when the column count differs. first skips a leading
    // rowid column, and each kind is looked up by the column name alone.
    if (known == m_columns.constEnd() || known->names.size() != n - first) {
        Columns columns;
        for (int c = first; c < n; ++c) {
            columns.names << st.columnName(c);
            columns.kinds.push_back(schema::kindOf(columns.names.last()));
        }
        known = m_columns.insert(st.sql(), columns);
    }
    return *known;
}

void Query::translateLines()
{
    // A report opens the same detail lines once per planting: translated once.
    if (m_lines != m_translatedLines) {
        m_translated = dialect::translate(m_lines);
        m_translatedLines = m_lines;
    }
}

std::vector<Value> Query::bindings() const
{
    std::vector<Value> binds;
    // Every parameter the translation counts is bound as text, and one never set is bound as NULL.
    for (int i = 0; i < m_translated.parameterCount; ++i)
        binds.push_back(i < m_params.size() ? Value::text(m_params[i]) : Value::null());
    return binds;
}


int Query::stream(const std::function<void(const QStringList &texts)> &take)
{
    close();
    translateLines();
    // The translated statement is prepared here only to learn its column count, which decides
    // whether the ordered form of the statement is read.
    const QString sql = orderedStatements(m_translated, m_db.cached(m_translated.sql)->columnCount()).rows;
    auto st = m_db.cached(sql);
    const std::vector<Value> binds = bindings();
    for (size_t i = 0; i < binds.size(); ++i)
        st->bind(int(i) + 1, binds[i]);
    st->readInPieces();
    const int first = m_translated.rowidColumn ? 1 : 0;
    const Columns &columns = columnsOf(*st, first);
    const int n = int(columns.kinds.size());
    QStringList texts;
    texts.resize(n);
    int rows = 0;
    // Rows are not kept: each row's texts overwrite the same list, so take must copy whatever it
    // keeps. The query stays closed afterwards.
    while (st->step()) {
        for (int c = 0; c < n; ++c)
            st->valueText(texts[c], first + c, columns.kinds[size_t(c)]);
        take(texts);
        ++rows;
    }
    return rows;
}

bool Query::openOnDemand(const QString &keySql, const std::vector<Value> &binds)
{
    // Every key is collected before the reset signal, so a failing key statement leaves views with
    // the closed result.
    auto keys = m_db.cached(keySql);
    for (size_t i = 0; i < binds.size(); ++i)
        keys->bind(int(i) + 1, binds[i]);
    keys->readInPieces();
    std::vector<qint64> order;
    while (keys->step())
        order.push_back(keys->key(0));
    emit aboutToReset();
    showKeys(std::move(order));
    return true;
}

void Query::showKeys(std::vector<qint64> keys)
{
    // Until text() asks for them, the rows are only keys, and nothing is kept from a previous
    // result.
    m_onDemand = true;
    m_keys = std::move(keys);
    m_kept.clear();
    m_open = true;
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = rowCount() == 0;
    emit resetDone();
    emit currentChanged();
}

void Query::readByRowid(int first, int count, int marks,
                        const std::function<void(qint64 rowid, const Statement &row)> &take) const
{
    // The statement always has marks placeholders, so one prepared statement serves every window
    // of that size. Rows come back in the statement's own order rather than m_keys', so take
    // receives each row's rowid to place it.
    QStringList places;
    for (int i = 0; i < marks; ++i)
        places << QStringLiteral("?");
    // One statement per size, cached; the marks not bound are NULL and match nothing.
    auto st = m_db.cached(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                              .arg(m_translated.table, places.join(QLatin1Char(','))));
    for (int i = 0; i < count; ++i)
        st->bindKey(i + 1, m_keys[size_t(first + i)]);
    while (st->step())
        take(st->key(0), *st);
}

const std::vector<Value> &Query::keptRow(int row) const
{
    const qint64 id = m_keys[size_t(row)];
    if (const std::vector<Value> *kept = m_kept.find(id))
        return *kept;
    // Reads the whole aligned window holding the row: with windowRows W, row r reads from r - r %
    // W to W rows on, or to the last row.
    const int first = row - row % windowRows;
    const int last = std::min(first + windowRows, rowCount());
    RowCache::Rows rows;
    readByRowid(first, last - first, windowRows, [&](qint64 rowid, const Statement &st) {
        std::vector<Value> values;
        values.reserve(size_t(columnCount()));
        for (int c = 0; c < columnCount(); ++c)
            values.push_back(st.value(c + 1));
        rows.emplace_back(rowid, std::move(values));
    });
    // A row deleted since the search reads as empty.
    m_kept.keep(std::move(rows), std::vector<qint64>(m_keys.begin() + first, m_keys.begin() + last), columnCount());
    // find is called again after keep; it relies on keep storing an entry for every key it is
    // given, including rows no longer found.
    return *m_kept.find(id);
}

void Query::open(Reading reading)
{
    close();
    translateLines();
    auto st = m_db.cached(m_translated.sql);
    const std::vector<Value> binds = bindings();
    // OnDemand falls back to reading whole when orderedStatements gives no key statement.
    if (reading == Reading::OnDemand) {
        const QString keySql = orderedStatements(m_translated, st->columnCount()).keys;
        if (!keySql.isEmpty()) {
            const Columns &columns = columnsOf(*st, 1);
            m_names = columns.names;
            m_kinds = columns.kinds;
            try {
                return void(openOnDemand(keySql, binds));
            } catch (...) {
                // On failure the names and kinds are cleared, so the closed query shows no
                // columns.
                m_names.clear();
                m_kinds.clear();
                throw;
            }
        }
    }
    for (size_t i = 0; i < binds.size(); ++i)
        st->bind(int(i) + 1, binds[i]);
    // The first row is stepped before the reset signal, and readRows is told whether a row is
    // ready.
    const bool ready = st->step();
    const int first = m_translated.rowidColumn ? 1 : 0;
    emit aboutToReset();
    const Columns &columns = columnsOf(*st, first);
    m_rows.reset(int(columns.kinds.size()));
    m_names = columns.names;
    m_kinds = columns.kinds;
    try {
        // The rowid sits in column 0 when the translation has one, and -1 otherwise; values start
        // at first.
        st->readRows(m_rows, ready, m_translated.rowidColumn ? 0 : -1, first);
    } catch (...) {
        // On failure the result is left empty, and resetDone closes the pair the reset signal
        // opened.
        m_rows.reset(0);
        emit resetDone();
        throw;
    }
    m_open = true;
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = rowCount() == 0;
    emit resetDone();
    emit currentChanged();
}

Query::Order Query::order() const
{
    Order o{m_lines, m_params, {}, m_open, m_onDemand};
    // Keys are saved only for an on-demand result; a result read whole keeps only its statement
    // and parameters.
    if (m_onDemand)
        o.keys = m_keys;
    return o;
}

void Query::openInOrder(Order order)
{
    setSql(order.lines);
    m_params = std::move(order.parameters);
    if (!order.open)
        return;
    translateLines();
    auto st = m_db.cached(m_translated.sql);
    // Only a closed query, or an on-demand result with a key statement, can be restored; otherwise
    // this throws.
    if (!order.onDemand || orderedStatements(m_translated, st->columnCount()).keys.isEmpty())
        throw terral::Error(terral::messages::unexpectedFailure(), m_translated.sql);
    const Columns &columns = columnsOf(*st, 1);
    emit aboutToReset();
    m_names = columns.names;
    m_kinds = columns.kinds;
    // The saved keys are shown as they were, without running the key statement again, so a row
    // deleted since then reads as empty.
    showKeys(std::move(order.keys));
}

void Query::first()
{
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = rowCount() == 0;
    emit currentChanged();
}

void Query::next()
{
    // At the last row, next sets eof without moving and without a signal.
    if (m_current < 0 || m_current >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_current;
    emit currentChanged();
}

void Query::moveTo(int row)
{
    if (rowCount() == 0)
        return;
    // moveTo(-5) goes to row 0, and a row past the end goes to the last row.
    m_current = std::clamp(row, 0, rowCount() - 1);
    m_eof = false;
    emit currentChanged();
}

QString Query::text(int col) const { return m_current < 0 ? QString() : text(m_current, col); }

QString Query::text(int row, int col) const
{
    // An out-of-range row or column gives an empty string.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return QString();
    if (m_onDemand)
        return valuetext::format(m_kinds[size_t(col)], keptRow(row)[size_t(col)]);
    return valuetext::format(m_kinds[size_t(col)], m_rows.value(row, col));
}

void Query::walk(const std::function<void(const QStringList &texts)> &take)
{
    const int rows = rowCount(), columns = columnCount();
    QStringList texts;
    texts.resize(columns);
    if (!m_onDemand) {
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c)
                texts[c] = valuetext::format(m_kinds[size_t(c)], m_rows.value(row, c));
            take(texts);
        }
    } else {
        // Wider windows than the kept rows': nothing is kept, so a window is the only cost.
        constexpr int walkRows = 256;
        // Keys in a window come back in any order, so a binary search over the sorted pairs finds
        // each row's place.
        std::vector<std::pair<qint64, int>> places; // a window's rowids, sorted, with their place
        std::vector<std::vector<Value>> window(walkRows);
        std::vector<bool> found(walkRows);
        for (int first = 0; first < rows; first += walkRows) {
            const int count = std::min(walkRows, rows - first);
            places.clear();
            for (int i = 0; i < count; ++i)
                places.emplace_back(m_keys[size_t(first + i)], i);
            std::sort(places.begin(), places.end());
            std::fill(found.begin(), found.end(), false);
            readByRowid(first, count, walkRows, [&](qint64 id, const Statement &st) {
                const auto at = std::lower_bound(places.begin(), places.end(), std::make_pair(id, 0));
                // A row whose rowid is not among the window's keys is ignored.
                if (at == places.end() || at->first != id)
                    return;
                std::vector<Value> &values = window[size_t(at->second)];
                values.resize(size_t(columns));
                for (int c = 0; c < columns; ++c)
                    values[size_t(c)] = st.value(c + 1);
                found[size_t(at->second)] = true;
            });
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < columns; ++c)
                    texts[c] = found[size_t(i)] ? valuetext::format(m_kinds[size_t(c)], window[size_t(i)][size_t(c)])
                                                : QString(); // deleted since the search
                take(texts);
            }
        }
    }
    // Afterwards the cursor rests on the last row with eof set.
    m_current = rows > 0 ? rows - 1 : -1;
    m_eof = true;
    emit currentChanged();
}

void Query::removeRow(int row)
{
    // Only a result with a rowid column can delete rows; an out-of-range row does nothing.
    if (!m_translated.rowidColumn || row < 0 || row >= rowCount())
        return;
    m_db.checkWritable();
    // The values the result shows for the row; a row deleted since the search shows none.
    std::vector<Value> shown;
    if (m_onDemand) {
        shown = keptRow(row);
    } else {
        for (int c = 0; c < columnCount(); ++c)
            shown.push_back(m_rows.value(row, c));
    }
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_translated.table);
    {
        Transaction tx(m_db);
        // Only the record the person saw goes: not one another program changed since, nor another
        // record that took over its rowid.
        bool same = false;
        auto current = m_db.cached(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(m_translated.table));
        current->bind(1, Value::integer(rowidAt(row)));
        // Every column of the stored row must equal what was shown; a different column count also
        // counts as changed.
        if (current->step() && current->columnCount() == columnCount()) {
            same = true;
            for (int c = 0; c < columnCount() && same; ++c)
                same = current->value(c) == shown[size_t(c)];
        }
        // The read statement is released before the delete runs in the same transaction.
        current.reset();
        if (!same)
            throw terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
        Statement st(m_db, sql);
        st.bind(1, Value::integer(rowidAt(row)));
        st.step();
        // Exactly one row must go, or the transaction rolls back and the error is thrown.
        if (m_db.changedRows() != 1)
            throw terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
        tx.commit();
    }
    // The result changes only after the commit, so a throw above leaves it as it was.
    emit aboutToRemoveRow(row);
    if (m_onDemand) {
        m_kept.erase(m_keys[size_t(row)]);
        m_keys.erase(m_keys.begin() + row);
    } else {
        m_rows.removeRow(row);
    }
    // Removing the last row moves the cursor back one place, to -1 once the result is empty.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    emit rowRemoved(row);
    emit currentChanged();
}

} // namespace store
