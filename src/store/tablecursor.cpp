/*
 * Presents one table as an ordered list of records with a current position and a Browse, Edit or
 * Insert state, for views and code that walk it. The order is the table's rowids, read once in a
 * snapshot into m_order; rows are read lazily, a window of windowRows keys at a time, into
 * m_cache, which is emptied when the database's data version moves on. Editing works on m_pending
 * against m_original; post writes either with a version column, when the database has one, or
 * after comparing the stored row with what the person was shown. A commit whose answer was lost
 * leaves an UnsurePost that the next post or remove settles. Signals are sent around every change
 * to the order, position or state so views can follow.
 */
#include "store/tablecursor.h"
#include "store/database.h"
#include "core/error.h"
#include "core/messages.h"
#include <algorithm>
#include <numeric>
#include <optional>
#include <limits>

namespace store {

namespace {
// Marks m_order's slot for the record being inserted, which has no key yet; window reads and
// searches skip it.
constexpr qint64 unsavedRowid = std::numeric_limits<qint64>::min();

std::vector<Value> emptyRow(int columns) { return std::vector<Value>(size_t(columns)); }

terral::Error recordGone(const QString &sql)
{
    return terral::Error(terral::Error::Code::RecordGone, terral::messages::recordDeletedElsewhere(), sql);
}

terral::Error recordChanged(const QString &sql)
{
    return terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
}
} // namespace

TableCursor::TableCursor(Database &db, const Table &table, QObject *parent)
    : QObject(parent), m_db(db), m_table(table), m_versioned(!db.rowVersion().isEmpty()),
      m_statements(table, db.rowVersion())
{
    setObjectName(QStringLiteral("ADOTable_") + (name() == QLatin1String("EMP001") ? QStringLiteral("Emp001") : name()));
}

int TableCursor::width(int col) const { return m_db.width(m_table, col); }

std::vector<qint64> TableCursor::readOrder() const
{
    // Keys are read inside one read snapshot.
    ReadTransaction snapshot(m_db);
    return m_db.keysInOrder(name());
}

void TableCursor::forgetRows()
{
    m_cache.clear();
    m_dataVersion = -1;
}

void TableCursor::open()
{
    // The order is read before any signal or member changes, so a failing read leaves the cursor
    // and its views as they were.
    std::vector<qint64> order = readOrder();
    emit aboutToReset();
    m_order = std::move(order);
    m_ascending = true;
    forgetRows();
    // The first rows are what every view shows first.
    if (!m_order.empty()) {
        // The version is taken before the rows are read: a write landing in between makes the next
        // read's version differ, which empties the cache instead of keeping possibly stale rows.
        const qint64 version = dataVersion();
        const std::vector<qint64> ids = windowAround(0);
        keepRead(readRows(ids), ids, version);
    }
    m_open = true;
    m_state = Browse;
    m_changed.clear();
    m_pending.clear();
    m_original.clear();
    m_unsure.reset();
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
}

// Keys are bound in batches of windowRows to one prepared statement; each result row is its key in
// column 0 followed by storedWidth values, the version column included when there is one.
RowCache::Rows TableCursor::readRows(const std::vector<qint64> &ids) const
{
    const QString sql = m_statements.rowsByKey(windowRows);
    RowCache::Rows rows;
    for (size_t from = 0; from < ids.size(); from += windowRows) {
        auto st = m_db.cached(sql);
        for (size_t i = from; i < std::min(ids.size(), from + windowRows); ++i)
            st->bindKey(int(i - from) + 1, ids[i]);
        while (st->step()) {
            std::vector<Value> values;
            values.reserve(size_t(storedWidth()));
            for (int c = 0; c < storedWidth(); ++c)
                values.push_back(st->value(c + 1));
            rows.emplace_back(st->key(0), std::move(values));
        }
    }
    return rows;
}

qint64 TableCursor::dataVersion() const
{
    return m_db.dataVersion();
}

// The window holding `row`, less the keys already cached and the unsaved slot. With windowRows 512
// and row 1300 it covers rows 1024 up to 1535, or to the last row when fewer exist.
std::vector<qint64> TableCursor::windowAround(int row) const
{
    std::vector<qint64> ids;
    if (row < 0)
        return ids;
    const int first = row - row % windowRows;
    const int last = std::min(first + windowRows, rowCount());
    for (int r = first; r < last; ++r)
        if (m_order[size_t(r)] != unsavedRowid && !m_cache.contains(m_order[size_t(r)]))
            ids.push_back(m_order[size_t(r)]);
    return ids;
}

void TableCursor::keepRead(RowCache::Rows rows, const std::vector<qint64> &ids, qint64 version) const
{
    // Another connection wrote to the file since the kept rows were read: they may be stale.
    if (version != m_dataVersion) {
        m_cache.clear();
        m_dataVersion = version;
    }
    // Rows another program deleted read as empty until the next refresh.
    m_cache.keep(std::move(rows), ids, storedWidth());
}

void TableCursor::readWindow(int row) const
{
    const std::vector<qint64> ids = windowAround(row);
    if (ids.empty())
        return;
    const qint64 version = dataVersion();
    keepRead(readRows(ids), ids, version);
}

// A miss reads the whole window around the row, so walking through neighbouring rows costs one
// query per window.
const std::vector<Value> &TableCursor::storedRow(int row) const
{
    const qint64 id = m_order[size_t(row)];
    const std::vector<Value> *values = m_cache.find(id);
    if (!values) {
        readWindow(row);
        values = m_cache.find(id);
    }
    return *values;
}

// Values include the version column when the table has one; `found` tells whether the key still
// exists.
std::vector<Value> TableCursor::readRow(qint64 rowid, bool *found) const
{
    auto st = m_db.cached(m_statements.rowByKey());
    st->bindKey(1, rowid);
    std::vector<Value> values;
    *found = st->step();
    if (*found)
        for (int c = 0; c < storedWidth(); ++c)
            values.push_back(st->value(c));
    return values;
}

// The current record as the file holds it now, trimmed to the visible columns so any version value
// is dropped.
std::vector<Value> TableCursor::storedNow(bool *found) const
{
    *found = false;
    if (m_current < 0 || m_order[size_t(m_current)] == unsavedRowid)
        return {};
    std::vector<Value> values = readRow(m_order[size_t(m_current)], found);
    values.resize(std::min(values.size(), size_t(columnCount())));
    return values;
}

void TableCursor::beginEditOf(const std::vector<Value> &stored)
{
    // Expects at least columnCount values; with a version column it is the last stored value, kept
    // apart from the values compared.
    m_original.assign(stored.begin(), stored.begin() + columnCount());
    m_version = m_versioned ? stored.back() : Value();
}

QString TableCursor::text(int col) const
{
    if (m_current < 0 || col < 0)
        return QString();
    return text(m_current, col);
}

QString TableCursor::text(const QString &column) const { return text(columnIndex(column)); }

QString TableCursor::text(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return QString();
    // The record being edited or inserted shows its typed values, not the stored ones.
    if (m_state != Browse && row == m_current)
        return valuetext::format(column(col).kind, m_pending[size_t(col)]);
    return valuetext::format(column(col).kind, storedRow(row)[size_t(col)]);
}

Value TableCursor::value(int col) const
{
    if (m_current < 0 || col < 0 || col >= columnCount())
        return Value();
    if (m_state != Browse)
        return m_pending[size_t(col)];
    return storedRow(m_current)[size_t(col)];
}

void TableCursor::setText(int col, const QString &text)
{
    if (col < 0 || col >= columnCount())
        throw terral::Error(terral::messages::fieldNotFound(QString::number(col)));
    // Parsing comes first, so a refused text throws before the cursor leaves Browse.
    const Value v = valuetext::parse(column(col), text, width(col));
    if (m_state == Browse)
        edit();
    m_pending[size_t(col)] = v;
    m_changed.insert(col);
    emit rowChanged(m_current);
    emit fieldChanged(col);
}

void TableCursor::setText(const QString &columnName, const QString &text)
{
    const int col = columnIndex(columnName);
    if (col < 0)
        throw terral::Error(terral::messages::tableFieldNotFound(name(), columnName));
    setText(col, text);
}

void TableCursor::setCurrent(int row)
{
    // Signals go out only on a real change.
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

void TableCursor::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged();
}

void TableCursor::addPendingEditor(PendingEditor *editor) { m_editors.push_back(editor); }

void TableCursor::removePendingEditor(PendingEditor *editor)
{
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), editor), m_editors.end());
}

void TableCursor::updateRecord()
{
    // Works on a copy; the check below skips an editor removed by an earlier write.
    const auto editors = m_editors; // a write may add or remove editors
    for (PendingEditor *e : editors)
        // One removed by an earlier write may be gone already.
        if (std::find(m_editors.begin(), m_editors.end(), e) != m_editors.end())
            e->writePending();
}

void TableCursor::checkBrowseMode()
{
    if (m_state == Browse)
        return;
    // Typed values still held in editors are written first, so a change made only in a control is
    // not lost; post may throw and leave the cursor in Edit or Insert.
    updateRecord();
    if (isModified())
        post();
    else
        cancel();
}

void TableCursor::moveTo(int row)
{
    // An unmodified new record is cancelled by checkBrowseMode and its slot removed, so targets
    // after it move up one: with the new record at 3, moveTo(5) lands on the row that was at 5 and
    // is now at 4.
    const int droppedAt = (m_state == Insert && !isModified()) ? m_current : -1;
    checkBrowseMode();
    if (droppedAt >= 0 && row > droppedAt)
        --row;
    m_bof = m_eof = false;
    if (isEmpty()) {
        m_bof = m_eof = true;
        return;
    }
    // Out-of-range targets stop at the first or last row.
    setCurrent(std::clamp(row, 0, rowCount() - 1));
}

void TableCursor::first()
{
    // moveTo clears both flags, so they are set again afterwards.
    moveTo(0);
    m_bof = true;
    m_eof = isEmpty();
}

void TableCursor::last()
{
    moveTo(rowCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void TableCursor::next()
{
    checkBrowseMode();
    // At the last row the cursor stays put and only eof is set.
    if (m_current < 0 || m_current >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    moveTo(m_current + 1);
}

void TableCursor::prior()
{
    checkBrowseMode();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_current - 1);
}

bool TableCursor::locate(const QString &columnName, const QString &value, Match match)
{
    const int col = columnIndex(columnName);
    if (col < 0)
        throw terral::Error(terral::messages::tableFieldNotFound(name(), columnName));
    checkBrowseMode();
    const int row = findRow({{col, value, match}});
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

int TableCursor::positionOf(qint64 rowid) const
{
    // A reordered cursor is searched one slot at a time.
    if (!m_ascending) {
        const auto it = std::find(m_order.begin(), m_order.end(), rowid);
        return it == m_order.end() ? -1 : int(it - m_order.begin());
    }
    // Ascending but for the unsaved new record, which has no rowid: search either side of it.
    const auto search = [&](std::vector<qint64>::const_iterator b, std::vector<qint64>::const_iterator e) {
        const auto it = std::lower_bound(b, e, rowid);
        return it != e && *it == rowid ? int(it - m_order.begin()) : -1;
    };
    if (m_state == Insert && m_current >= 0) {
        const int before = search(m_order.begin(), m_order.begin() + m_current);
        return before >= 0 ? before : search(m_order.begin() + m_current + 1, m_order.end());
    }
    return search(m_order.begin(), m_order.end());
}

int TableCursor::findRow(const std::vector<Condition> &conditions) const
{
    const TableStatements::Search search = m_statements.keysWhere(conditions);
    // An empty statement means the conditions can match no row.
    if (search.sql.isEmpty())
        return -1;
    auto st = m_db.cached(search.sql);
    for (size_t i = 0; i < search.binds.size(); ++i)
        st->bind(int(i) + 1, search.binds[i]);
    // The pending record answers by its pending values, not by what the file holds.
    const qint64 pendingId = m_state != Browse && m_current >= 0 ? m_order[size_t(m_current)] : unsavedRowid;
    int found = -1;
    // A match not in m_order, such as a row added elsewhere since the last read, gives -1 from
    // positionOf and the next match is tried.
    if (m_ascending) {
        // Matches come in rowid order, which is the cursor's: the first one held is the answer.
        while (st->step()) {
            const qint64 id = st->key(0);
            if (id == pendingId)
                continue;
            found = positionOf(id);
            if (found >= 0)
                break;
        }
    } else {
        // Matches arrive in rowid order, which binary_search needs; the first cursor row among
        // them is the answer.
        std::vector<qint64> matches;
        while (st->step()) {
            const qint64 id = st->key(0);
            if (id != pendingId)
                matches.push_back(id);
        }
        for (int r = 0; r < rowCount() && found < 0; ++r)
            if (std::binary_search(matches.begin(), matches.end(), m_order[size_t(r)]))
                found = r;
    }
    // The pending record is tested by its displayed text, exact or as a case-insensitive prefix,
    // and wins only when it comes before the stored match.
    if (m_state != Browse && m_current >= 0 && (found < 0 || m_current < found)) {
        bool all = true;
        for (const Condition &c : conditions) {
            const QString t = text(m_current, c.column);
            all = all && (c.match == Match::Exact ? t == c.text : t.startsWith(c.text, Qt::CaseInsensitive));
        }
        if (all)
            found = m_current;
    }
    return found;
}

void TableCursor::edit()
{
    if (m_state != Browse)
        return;
    m_db.checkWritable();
    // An empty table has no record to edit, so editing starts a new one.
    if (isEmpty()) {
        insert();
        return;
    }
    beginEditOf(storedRow(m_current));
    m_pending = m_original;
    m_changed.clear();
    setState(Edit);
}

void TableCursor::startNew(int at)
{
    m_db.checkWritable();
    // A record already pending is posted or cancelled before the new slot exists; if the post
    // throws, nothing is inserted.
    checkBrowseMode();
    emit aboutToInsertRow(at);
    m_order.insert(m_order.begin() + at, unsavedRowid);
    m_pending = emptyRow(columnCount());
    m_original.clear();
    m_changed.clear();
    m_state = Insert;
    m_current = at;
    m_bof = m_eof = false;
    emit rowInserted(at);
    emit stateChanged();
    emit currentChanged();
}

// On an empty cursor, where m_current is -1, the new record goes at position 0.
void TableCursor::insert() { startNew(std::max(m_current, 0)); }

void TableCursor::append() { startNew(rowCount()); }

// A value its list already holds: the message names the list and the value as typed.
qint64 TableCursor::stepNamingDuplicates(Statement &st, bool inserting)
{
    try {
        if (inserting)
            return st.insert();
        return st.step() ? 1 : 0;
    } catch (const terral::Error &e) {
        const int col = columnIndex(e.field());
        if (e.code() != terral::Error::Code::Duplicate || col < 0)
            throw;
        QString list = terral::messages::listName(name());
        if (list.isEmpty())
            list = name();
        throw terral::Error(terral::Error::Code::Duplicate, terral::messages::duplicateEntry(list, text(m_current, col)),
                    e.statement(), e.field());
    }
}

void TableCursor::post()
{
    if (m_state == Browse)
        return;
    updateRecord();
    // Required columns are checked before anything is written; the error names the column so its
    // control can take focus.
    for (int c = 0; c < columnCount(); ++c)
        if (m_db.isRequired(m_table, c) && m_pending[size_t(c)].isNull())
            throw terral::Error(terral::Error::Code::Required, terral::messages::fieldNeedsValue(QLatin1String(column(c).name)),
                        QString(), QLatin1String(column(c).name));
    if (m_unsure && m_unsure->removal)
        m_unsure.reset(); // a delete's, which only a delete of its row settles
    if (m_unsure) {
        // Settling may finish the post itself, leaving the cursor in Browse.
        settleUnsurePost();
        if (m_state == Browse)
            return;
    }
    if (m_state == Insert)
        postInsert();
    else
        postEdit();
}

// The lost post's key is read again. For an insert, a missing row means it was never stored, so
// the insert below runs; a found row takes the slot and the rest posts as an edit. For an update,
// a different version, or different values without a version, leaves postEdit to report the
// conflict. When nothing typed differs from what was stored, the post ends without writing.
void TableCursor::settleUnsurePost()
{
    const UnsurePost unsure = *m_unsure;
    bool found = false;
    const std::vector<Value> now = readRow(unsure.rowid, &found);
    m_unsure.reset();
    // An insert's key is its own: found, it was stored. An update was stored when the row carries
    // the version it gave the row; otherwise the post below says what became of the row.
    if (m_state == Insert) {
        if (!found)
            return;
        keyNewRow(unsure.rowid);
        setState(Edit);
    } else if (!found || !(m_versioned ? now.back() == unsure.row.back() : now == unsure.row)) {
        return;
    }
    // What was typed after the lost answer is posted over what was stored.
    beginEditOf(unsure.row);
    m_changed.clear();
    for (int c = 0; c < columnCount(); ++c)
        if (!(m_pending[size_t(c)] == m_original[size_t(c)]))
            m_changed.insert(c);
    if (m_changed.isEmpty())
        finishPost(m_order[size_t(m_current)], found ? now : unsure.row);
}

// The slot takes its key; a neighbour not below it before or not above it after means m_order is
// no longer ascending. A record inserted at position 0 that receives rowid 900 ahead of rowid 5
// makes positionOf and findRow switch to their linear searches.
void TableCursor::keyNewRow(qint64 rowid)
{
    m_order[size_t(m_current)] = rowid;
    if ((m_current > 0 && m_order[size_t(m_current) - 1] >= rowid)
        || (m_current + 1 < rowCount() && m_order[size_t(m_current) + 1] <= rowid))
        m_ascending = false;
}

void TableCursor::finishPost(qint64 rowid, std::vector<Value> stored)
{
    // The cache takes the row as written, so the views show it without a new read.
    m_cache.put(rowid, std::move(stored));
    m_pending.clear();
    m_original.clear();
    m_version = Value();
    m_changed.clear();
    setState(Browse);
    emit rowChanged(m_current);
}

void TableCursor::postInsert()
{
    qint64 id = 0;
    // Without a version column the typed values are what the file holds; with one, the row is read
    // back inside the transaction.
    std::vector<Value> stored = m_pending;
    bool committing = false;
    try {
        Transaction tx(m_db);
        auto st = m_db.cached(m_statements.insertRow());
        for (int c = 0; c < columnCount(); ++c)
            st->bind(c + 1, m_pending[size_t(c)]);
        id = stepNamingDuplicates(*st, true);
        if (m_versioned) {
            // As the server keeps it, with the version the next edit starts from.
            bool found = false;
            stored = readRow(id, &found);
        }
        // Set just before commit: only a server lost during the commit leaves it unknown whether
        // the row was stored, and only then is the post kept as unsure.
        committing = true;
        tx.commit();
    } catch (const terral::Error &e) {
        if (committing && e.code() == terral::Error::Code::ServerAway)
            m_unsure = UnsurePost{id, stored, false};
        throw;
    }
    keyNewRow(id);
    finishPost(id, std::move(stored));
}

void TableCursor::postEdit()
{
    const qint64 id = m_order[size_t(m_current)];
    std::vector<Value> stored = m_pending;
    // Nothing changed: no write, and the cache takes the typed values with the version the edit
    // began from.
    if (m_changed.isEmpty()) {
        if (m_versioned)
            stored.push_back(m_version);
        finishPost(id, std::move(stored));
        return;
    }
    QList<int> cols = m_changed.values();
    // Sorted, so the binding order matches the column order the update statement was built from;
    // the key follows the values, then the version.
    std::sort(cols.begin(), cols.end());
    const QString sql = m_statements.updateRow(cols);
    if (!m_versioned) {
        Transaction tx(m_db);
        // Another program's change since the edit began is not written over: the post says so.
        bool found = false;
        // Compared inside the transaction, so the row cannot change between this check and the
        // update.
        if (readRow(id, &found) != m_original || !found)
            throw recordChanged(sql);
        Statement st(m_db, sql);
        int i = 1;
        for (int c : cols)
            st.bind(i++, m_pending[size_t(c)]);
        st.bind(i, Value::integer(id));
        stepNamingDuplicates(st);
        // No row updated means the row changed or vanished after the comparison.
        if (m_db.changedRows() == 0)
            throw recordChanged(sql);
        tx.commit();
        finishPost(id, std::move(stored));
        return;
    }
    // Written only over the version the edit began from; the new version comes back with it.
    bool committing = false;
    try {
        Transaction tx(m_db);
        Statement st(m_db, sql);
        int i = 1;
        for (int c : cols)
            st.bind(i++, m_pending[size_t(c)]);
        st.bind(i++, Value::integer(id));
        st.bind(i, m_version);
        // Zero rows means the key and version matched no row; reading the key again tells a
        // changed row from a gone one.
        if (stepNamingDuplicates(st) == 0) {
            bool found = false;
            readRow(id, &found);
            throw found ? recordChanged(sql) : recordGone(sql);
        }
        // The row the update returned carries the new version, kept at the end of the stored
        // values.
        stored.push_back(st.value(0));
        committing = true;
        tx.commit();
    } catch (const terral::Error &e) {
        if (committing && e.code() == terral::Error::Code::ServerAway)
            m_unsure = UnsurePost{id, stored, false};
        throw;
    }
    finishPost(id, std::move(stored));
}

// Only in Edit. Reads the row again and makes it the new starting point: its version or values
// become m_original, columns the person has not changed take the file's values, and typed columns
// keep theirs. A vanished row throws recordGone and leaves the edit as it was.
void TableCursor::rebase()
{
    if (m_state != Edit)
        return;
    const qint64 id = m_order[size_t(m_current)];
    bool found = false;
    std::vector<Value> now = readRow(id, &found);
    if (!found)
        throw recordGone(QString());
    m_unsure.reset();
    beginEditOf(now);
    QList<int> shown;
    for (int c = 0; c < columnCount(); ++c)
        if (!m_changed.contains(c) && !(m_pending[size_t(c)] == now[size_t(c)])) {
            m_pending[size_t(c)] = now[size_t(c)];
            shown << c;
        }
    m_cache.put(id, std::move(now));
    emit rowChanged(m_current);
    // fieldChanged goes out only for the columns whose shown value changed.
    for (int c : shown)
        emit fieldChanged(c);
}

void TableCursor::cancel()
{
    if (m_state == Browse)
        return;
    m_unsure.reset();
    // A new record's slot is removed; the position stays at the same index, or moves to the last
    // row when it was the end.
    if (m_state == Insert) {
        const int at = m_current;
        emit aboutToRemoveRow(at);
        m_order.erase(m_order.begin() + at);
        m_pending.clear();
        m_changed.clear();
        m_state = Browse;
        m_current = isEmpty() ? -1 : std::min(at, rowCount() - 1);
        emit rowRemoved(at);
        emit stateChanged();
        emit currentChanged();
        return;
    }
    m_pending.clear();
    m_original.clear();
    const QSet<int> changed = m_changed;
    m_changed.clear();
    setState(Browse);
    emit rowChanged(m_current);
    // Each changed column is announced so its controls show the stored value again.
    for (int c : changed)
        emit fieldChanged(c);
}

void TableCursor::remove()
{
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        return;
    m_db.checkWritable();
    const qint64 id = m_order[size_t(m_current)];
    // The unsaved slot has nothing stored to delete.
    if (id == unsavedRowid)
        return;
    if (m_versioned)
        removeVersioned(id);
    else
        removeCompared(id);
    // The pending edit is dropped after the delete succeeded; a failed delete throws above and
    // keeps it.
    if (m_state == Edit) {
        m_changed.clear();
        m_pending.clear();
        m_original.clear();
        m_version = Value();
        m_state = Browse;
    }
    const int at = m_current;
    emit aboutToRemoveRow(at);
    m_order.erase(m_order.begin() + at);
    m_cache.erase(id);
    // The position stays at the same index, or the new last row, or -1 when the table is now
    // empty.
    m_current = isEmpty() ? -1 : std::min(at, rowCount() - 1);
    m_eof = isEmpty();
    emit rowRemoved(at);
    emit stateChanged();
    emit currentChanged();
}

void TableCursor::removeVersioned(qint64 id)
{
    const QString sql = m_statements.deleteRow();
    // Taken and cleared first: a new post cannot be settled by this delete, and a failure other
    // than a lost server leaves nothing unsure.
    const std::optional<UnsurePost> unsure = m_unsure;
    m_unsure.reset();
    // What the person was shown: the version an edit began from, or the row's as last read.
    const Value version = m_state == Edit ? m_version : storedRow(m_current).back();
    bool committing = false;
    try {
        Transaction tx(m_db);
        Statement st(m_db, sql);
        st.bind(1, Value::integer(id));
        st.bind(2, version);
        st.step();
        if (m_db.changedRows() != 1) {
            bool found = false;
            readRow(id, &found);
            // The delete before this one, its answer lost, was done.
            if (!found && unsure && unsure->removal && unsure->rowid == id)
                return;
            throw found ? recordChanged(sql) : recordGone(sql);
        }
        committing = true;
        tx.commit();
    } catch (const terral::Error &e) {
        if (committing && e.code() == terral::Error::Code::ServerAway)
            m_unsure = UnsurePost{id, {}, true};
        throw;
    }
}

void TableCursor::removeCompared(qint64 id)
{
    // What the person was shown: the values an edit began from, or the row as last read.
    const std::vector<Value> shown = m_state == Edit ? m_original : storedRow(m_current);
    const QString sql = m_statements.deleteRow();
    {
        Transaction tx(m_db);
        // Another program may have changed the row, or deleted it and had its rowid reused by
        // another record: only the record the person saw is deleted.
        bool found = false;
        if (readRow(id, &found) != shown || !found)
            throw terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
        Statement st(m_db, sql);
        st.bind(1, Value::integer(id));
        st.step();
        if (m_db.changedRows() != 1)
            throw terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
        tx.commit();
    }
}

void TableCursor::refresh()
{
    // A pending record is posted or cancelled first; a failed post throws before anything is read.
    checkBrowseMode();
    // Read into new storage: a read that fails leaves every row, the current record and the
    // views exactly as they were.
    std::vector<qint64> order;
    std::vector<qint64> window;
    RowCache::Rows rows;
    qint64 version = -1;
    int current = -1;
    try {
        order = readOrder();
        if (!order.empty()) {
            current = 0;
            if (m_current >= 0) {
                // The current record is found again by key in the new order; if it is gone the
                // position is 0, and with no rows at all -1.
                const auto it = std::lower_bound(order.begin(), order.end(), m_order[size_t(m_current)]);
                if (it != order.end() && *it == m_order[size_t(m_current)])
                    current = int(it - order.begin());
            }
            version = dataVersion();
            const int first = current - current % windowRows;
            // Only the window around the new current record is read ahead; the rest loads on
            // demand.
            window.assign(order.begin() + first, order.begin() + std::min(first + windowRows, int(order.size())));
            rows = readRows(window);
        }
    } catch (const terral::Error &e) {
        // Thrown again naming the table, with the same code and statement.
        throw terral::Error(e.code(), terral::messages::tableNotReread(name(), e.message()), e.statement());
    }
    emit aboutToReset();
    m_order = std::move(order);
    m_ascending = true;
    forgetRows();
    keepRead(std::move(rows), window, version);
    m_current = current;
    m_bof = m_current <= 0;
    m_eof = isEmpty();
    emit resetDone();
    emit currentChanged();
}

// Registers the editor for as long as this object lives, so the cursor asks it for typed values
// before each post.
PendingEditorRegistration::PendingEditorRegistration(TableCursor &cursor, PendingEditor &editor)
    : m_cursor(&cursor), m_editor(editor)
{
    cursor.addPendingEditor(&editor);
}

PendingEditorRegistration::~PendingEditorRegistration()
{
    if (m_cursor)
        m_cursor->removePendingEditor(&m_editor);
}

} // namespace store
