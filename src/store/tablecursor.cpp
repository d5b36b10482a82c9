#include "store/tablecursor.h"
#include "store/database.h"
#include "core/error.h"
#include "core/messages.h"
#include <sqlite3.h>
#include <algorithm>

namespace store {

TableCursor::TableCursor(Database &db, const Table &table, QObject *parent)
    : QObject(parent), m_db(db), m_table(table), m_rows(int(table.columns.size()))
{
    setObjectName(QStringLiteral("ADOTable_") + (name() == QLatin1String("EMP001") ? QStringLiteral("Emp001") : name()));
}

int TableCursor::width(int col) const { return m_db.width(m_table, col); }

RowSet TableCursor::read() const
{
    QStringList cols;
    for (const Column &c : m_table.columns)
        cols << QLatin1String(c.name);
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                            .arg(cols.join(QStringLiteral(", ")), QLatin1String(m_table.name));
    Statement st(m_db, sql);
    RowSet rows(columnCount());
    if (!rows.readAll(st.handle(), false, 0, 1))
        m_db.fail(sql);
    return rows;
}

void TableCursor::open()
{
    RowSet rows = read();
    emit aboutToReset();
    m_rows = std::move(rows);
    m_state = Browse;
    m_changed.clear();
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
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
    return valuetext::format(column(col).kind, m_rows.value(row, col));
}

Value TableCursor::value(int col) const { return m_current < 0 ? Value() : m_rows.value(m_current, col); }

void TableCursor::setText(int col, const QString &text)
{
    if (col < 0 || col >= columnCount())
        throw terral::Error(terral::messages::fieldNotFound(QString::number(col)));
    const Value v = valuetext::parse(column(col), text, width(col));
    if (m_state == Browse)
        edit();
    m_rows.setValue(m_current, col, v);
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
    updateRecord();
    if (isModified())
        post();
    else
        cancel();
}

void TableCursor::moveTo(int row)
{
    const int droppedAt = (m_state == Insert && !isModified()) ? m_current : -1;
    checkBrowseMode();
    if (droppedAt >= 0 && row > droppedAt)
        --row;
    m_bof = m_eof = false;
    if (isEmpty()) {
        m_bof = m_eof = true;
        return;
    }
    setCurrent(std::clamp(row, 0, rowCount() - 1));
}

void TableCursor::first()
{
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
    for (int r = 0; r < rowCount(); ++r) {
        const QString t = text(r, col);
        const bool hit = match == Match::Exact ? t == value : t.startsWith(value, Qt::CaseInsensitive);
        if (hit) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

void TableCursor::edit()
{
    if (m_state != Browse)
        return;
    m_db.checkWritable();
    if (isEmpty()) {
        insert();
        return;
    }
    m_backup = m_rows.row(m_current);
    m_changed.clear();
    setState(Edit);
}

void TableCursor::startNew(int at)
{
    m_db.checkWritable();
    checkBrowseMode();
    emit aboutToInsertRow(at);
    m_rows.insertRow(at, 0);
    m_changed.clear();
    m_state = Insert;
    m_current = at;
    m_bof = m_eof = false;
    emit rowInserted(at);
    emit stateChanged();
    emit currentChanged();
}

void TableCursor::insert() { startNew(std::max(m_current, 0)); }

void TableCursor::append() { startNew(rowCount()); }

// A value its list already holds: the message names the list and the value as typed.
void TableCursor::stepNamingDuplicates(Statement &st)
{
    try {
        st.step();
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
    for (int c = 0; c < columnCount(); ++c)
        if (m_db.isRequired(m_table, c) && m_rows.isNull(m_current, c))
            throw terral::Error(terral::Error::Code::Required, terral::messages::fieldNeedsValue(QLatin1String(column(c).name)),
                        QString(), QLatin1String(column(c).name));
    if (m_state == Insert) {
        QStringList cols, marks;
        for (const Column &c : m_table.columns) {
            cols << QLatin1String(c.name);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(name(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        Transaction tx(m_db);
        auto st = m_db.cached(sql);
        for (int c = 0; c < columnCount(); ++c)
            st->bind(c + 1, m_rows.value(m_current, c));
        stepNamingDuplicates(*st);
        const qint64 id = sqlite3_last_insert_rowid(m_db.handle());
        tx.commit();
        m_rows.setRowid(m_current, id);
    } else if (!m_changed.isEmpty()) {
        QList<int> cols = m_changed.values();
        std::sort(cols.begin(), cols.end());
        QStringList sets;
        for (int c : cols)
            sets << QLatin1String(column(c).name) + QStringLiteral(" = ?");
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(name(), sets.join(QStringLiteral(", ")));
        Transaction tx(m_db);
        Statement st(m_db, sql);
        int i = 1;
        for (int c : cols)
            st.bind(i++, m_rows.value(m_current, c));
        st.bind(i, Value::integer(m_rows.rowid(m_current)));
        stepNamingDuplicates(st);
        if (sqlite3_changes(m_db.handle()) == 0)
            throw terral::Error(terral::Error::Code::RecordChanged, terral::messages::recordChangedElsewhere(), sql);
        tx.commit();
    }
    m_changed.clear();
    m_backup.clear();
    setState(Browse);
    emit rowChanged(m_current);
}

void TableCursor::cancel()
{
    if (m_state == Browse)
        return;
    if (m_state == Insert) {
        const int at = m_current;
        emit aboutToRemoveRow(at);
        m_rows.removeRow(at);
        m_changed.clear();
        m_state = Browse;
        m_current = isEmpty() ? -1 : std::min(at, rowCount() - 1);
        emit rowRemoved(at);
        emit stateChanged();
        emit currentChanged();
        return;
    }
    for (int c = 0; c < columnCount(); ++c)
        m_rows.setValue(m_current, c, m_backup[size_t(c)]);
    const QSet<int> changed = m_changed;
    m_changed.clear();
    m_backup.clear();
    setState(Browse);
    emit rowChanged(m_current);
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
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(name());
    {
        Transaction tx(m_db);
        Statement st(m_db, sql);
        st.bind(1, Value::integer(m_rows.rowid(m_current)));
        st.step();
        tx.commit();
    }
    if (m_state == Edit) {
        m_changed.clear();
        m_backup.clear();
        m_state = Browse;
    }
    const int at = m_current;
    emit aboutToRemoveRow(at);
    m_rows.removeRow(at);
    m_current = isEmpty() ? -1 : std::min(at, rowCount() - 1);
    m_eof = isEmpty();
    emit rowRemoved(at);
    emit stateChanged();
    emit currentChanged();
}

void TableCursor::refresh()
{
    checkBrowseMode();
    // Read into new storage: a read that fails leaves every row, the current record and the
    // views exactly as they were.
    RowSet rows;
    try {
        rows = read();
    } catch (const terral::Error &e) {
        throw terral::Error(e.code(), terral::messages::tableNotReread(name(), e.message()), e.statement());
    }
    const qint64 id = m_current >= 0 ? m_rows.rowid(m_current) : 0;
    emit aboutToReset();
    m_rows = std::move(rows);
    m_current = isEmpty() ? -1 : 0;
    for (int r = 0; r < rowCount(); ++r)
        if (m_rows.rowid(r) == id) {
            m_current = r;
            break;
        }
    m_bof = m_current <= 0;
    m_eof = isEmpty();
    emit resetDone();
    emit currentChanged();
}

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
