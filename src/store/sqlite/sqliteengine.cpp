/*
 * Turns SQLite result codes into the program's errors and gives every connection the same hardened
 * settings and short busy wait. It also registers two SQL functions that compare a value's
 * formatted text, and wraps a prepared statement so it can bind, step and stream rows into a
 * RowSet. SqliteEngine builds on these for prepare, exec, transactions, schema queries and a fast
 * rowid ordering. Engine methods that throw build their error through lastError and engineError,
 * which read the connection's extended code, so the extended-code cases depend on secure having
 * switched those codes on.
 */
#include "store/sqlite/sqliteengine.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/rowset.h"
#include "store/sqlite/sqlitevalue.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace store::sqlite {

namespace msg = terral::messages;

namespace {

QString displayPath(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// terral_like(value, kind, pattern): LIKE on the value text.
void likeOnValueText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A NULL value or NULL pattern yields 0 rather than SQL NULL, so a WHERE clause built on this
    // function simply drops the row.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const char *k = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    // The kind is the first character of the second argument; a NULL or empty kind falls back to
    // Text.
    const Kind kind = k && *k ? Kind(*k) : Kind::Text;
    const QString text = valuetext::format(kind, readSqliteValue(argv[0]).toValue());
    // An empty formatted text never matches, not even the pattern '%'.
    if (text.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])),
                                              sqlite3_value_bytes(argv[2]));
    sqlite3_result_int(ctx, dialect::like(text, pattern) ? 1 : 0);
}

// terral_match(value, kind, text, prefix): the value text equals the text, or starts with it
// ignoring case.
void matchValueText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const char *k = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const Kind kind = k && *k ? Kind(*k) : Kind::Text;
    const QString text = valuetext::format(kind, readSqliteValue(argv[0]).toValue());
    const QString wanted = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])),
                                             sqlite3_value_bytes(argv[2]));
    // A nonzero fourth argument asks for a case-insensitive prefix match, and zero asks for exact,
    // case-sensitive equality: text "Lisboa" with wanted "lis" is a hit only when prefix is
    // nonzero.
    const bool hit = sqlite3_value_int(argv[3]) ? text.startsWith(wanted, Qt::CaseInsensitive) : text == wanted;
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

// Short steps, so that a post that cannot get the file gives up soon instead of holding the
// window for seconds.
int waitBriefly(void *, int attempts)
{
    constexpr int step = 20;
    // Attempt n sleeps unless (n+1)*20 ms would pass busyWaitMs: were it 100, attempts 0 to 4
    // sleep and attempt 5 returns 0, which makes SQLite give up with SQLITE_BUSY.
    if ((attempts + 1) * step > Database::busyWaitMs)
        return 0;
    sqlite3_sleep(step);
    return 1;
}

// What every connection the store opens gets, the program's own, a check's and a copy's alike:
// a file received from someone else runs no code of its own and cannot rewrite its schema.
void secure(sqlite3 *db)
{
    // Extended codes are what let engineError tell READONLY_ROLLBACK, IOERR_READ or
    // CONSTRAINT_UNIQUE apart from their primary codes.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // With triggers and views off, the schema of a foreign file cannot run code when its tables
    // are written or read.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // sqlite3_busy_handler replaces any earlier handler, so databasefile's applySafeSettings,
    // which calls this and then installs waitForGap, ends up with its own wait.
    sqlite3_busy_handler(db, waitBriefly, nullptr);
    // Connection settings only: none of these writes to the file.
    sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

// The "TABLE.COLUMN" that SQLite names in a constraint message.
std::pair<QString, QString> constrainedColumn(const QString &engineText)
{
    // Reads text such as "UNIQUE constraint failed: CLIENTS.NAME". When several columns are
    // listed, only the first pair is taken, and no match gives two empty strings.
    static const QRegularExpression re(QStringLiteral("failed:\\s*(\\w+)\\.(\\w+)"));
    const auto m = re.match(engineText);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toUpper(), m.captured(2).toUpper()};
}

} // namespace

// The entry point for connections opened outside SqliteEngine, such as the check and copy
// connections in databasefile.
void applySafetySettings(sqlite3 *db) { secure(db); }

terral::Error engineError(int code, const QString &engineText, const QString &path, const QString &sql)
{
    const QString file = displayPath(path);
    using C = terral::Error::Code;
    // Only the low byte picks the case, and the cases below compare the full extended code:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return terral::Error(C::Busy, msg::databaseBusy(), sql);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return terral::Error(C::Damaged, msg::databaseDamaged(file), sql);
    case SQLITE_READONLY:
        // A journal needs playing back, but this connection cannot write. The message names that
        // journal, placed beside the file once links are resolved.
        if (code == SQLITE_READONLY_ROLLBACK)
            return terral::Error(C::ReadOnly,
                                 msg::recoveryNeedsWriting(file, displayPath(Database::resolvedPath(path) + QLatin1String("-journal"))),
                         sql);
        return terral::Error(C::ReadOnly, msg::databaseReadOnly(file), sql);
    case SQLITE_PERM:
    case SQLITE_AUTH: return terral::Error(C::ReadOnly, msg::databaseReadOnly(file), sql);
    case SQLITE_CANTOPEN:
        // The journal beside the file could not be made: a folder that cannot be written.
        if (!Database::isWritablePlace(path))
            return terral::Error(C::ReadOnly, msg::databaseReadOnly(file), sql);
        return terral::Error(C::Io, msg::ioError(file), sql);
    case SQLITE_FULL: return terral::Error(C::DiskFull, msg::diskFull(file), sql);
    case SQLITE_IOERR:
        // A read that failed changed nothing: it is no sign of damage, nor of a failed write.
        if (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ)
            return terral::Error(C::Io, msg::readError(file), sql);
        return terral::Error(C::Io, msg::ioError(file), sql);
    case SQLITE_CONSTRAINT: {
        const auto [table, column] = constrainedColumn(engineText);
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
            const QString list = msg::listName(table);
            // A message-side name for the table is preferred, and the raw uppercased table name is
            // used when there is none.
            return terral::Error(C::Duplicate, msg::duplicateEntry(list.isEmpty() ? table : list, QString()), sql, column);
        }
        if (code == SQLITE_CONSTRAINT_NOTNULL)
            return terral::Error(C::Required, msg::fieldNeedsValue(column), sql, column);
        // Other constraint failures, such as CHECK or foreign key, fall through to the general
        // refusal carrying SQLite's own text.
        break;
    }
    default: break;
    }
    return terral::Error(C::General, msg::databaseRefused(engineText), sql);
}

// ---- SqliteStatement

bool SqliteStatement::bind(int index, const Value &v)
{
    int rc = SQLITE_OK;
    switch (v.type) {
    case Value::Null: rc = sqlite3_bind_null(m_stmt, index); break;
    case Value::Integer: rc = sqlite3_bind_int64(m_stmt, index, v.i); break;
    case Value::Real: rc = sqlite3_bind_double(m_stmt, index, v.d); break;
    case Value::Text: {
        const QByteArray u = v.s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is destroyed
        // when this case block ends.
        rc = sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    // False on any bind failure, for example an index outside the statement's parameters; the
    // detail stays on the connection.
    return rc == SQLITE_OK;
}

int SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return 1;
    // 1 means a row, 0 means done and -1 means an error, whose code and text remain on the
    // connection for lastError.
    return rc == SQLITE_DONE ? 0 : -1;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing bindings after the reset means the next run starts with every parameter NULL, not
    // the previous values.
    sqlite3_clear_bindings(m_stmt);
}

QString SqliteStatement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

Value SqliteStatement::value(int i) const { return readSqliteColumn(m_stmt, i).toValue(); }

// Plain ASCII text, the common case, is widened in place instead of decoded into a new string.
void SqliteStatement::valueText(QString &into, int column, Kind kind) const
{
    sqlite3_value *value = sqlite3_column_value(m_stmt, column);
    // Dates always take the formatting path; other kinds stored as ASCII text are copied byte for
    // byte, and resize(0) lets append reuse into's buffer.
    if (kind != Kind::Date && sqlite3_value_type(value) == SQLITE_TEXT) {
        const char *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int n = sqlite3_value_bytes(value);
        if (std::all_of(p, p + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            into.resize(0);
            into.append(QLatin1String(p, n));
            return;
        }
    }
    // Non-ASCII text and non-text values are decoded and formatted for their kind.
    into = valuetext::format(kind, readSqliteValue(value).toValue());
}

// firstRowReady says the caller has already stepped onto a valid row; otherwise the first step
// happens here. Returns false on a step error and leaves the rows appended so far in place.
bool SqliteStatement::readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first)
{
    const int n = sqlite3_column_count(m_stmt);
    bool ready = firstRowReady;
    if (!ready) {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return false;
        ready = rc == SQLITE_ROW;
    }
    while (ready) {
        // Each row is keyed by keyColumn's integer, or 0 when keyColumn is negative; only columns
        // from first onward become data, so a key column placed before first is not copied twice.
        rows.appendRow(keyColumn >= 0 ? sqlite3_column_int64(m_stmt, keyColumn) : 0);
        for (int c = first; c < n; ++c) {
            const SqliteValue v = readSqliteColumn(m_stmt, c);
            switch (v.type) {
            case Value::Null: rows.appendNull(); break;
            case Value::Integer: rows.appendInteger(v.integer); break;
            case Value::Real: rows.appendReal(v.real); break;
            case Value::Text: rows.appendText(v.text, v.bytes); break;
            }
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return false;
        ready = rc == SQLITE_ROW;
    }
    return true;
}

bool SqliteStatement::insert(qint64 *key)
{
    // An insert must finish in a single step. The key comes from the statement's own connection,
    // and key must not be null.
    if (sqlite3_step(m_stmt) != SQLITE_DONE)
        return false;
    *key = sqlite3_last_insert_rowid(sqlite3_db_handle(m_stmt));
    return true;
}

// ---- SqliteEngine

// Only the rowids: the planner reads them from the smallest index that holds them, far fewer
// pages than the rows, in that index's order. Rowids of a table are mostly dense: they are put in
// order by marking each in a bitmap of their range, a pass instead of a sort.
std::vector<qint64> SqliteEngine::keysInOrder(const QString &table)
{
    // A table whose rowids run without a gap, as a table only ever added to has them, is known by
    // its count and its two ends, each read without visiting the rows.
    const auto single = [&](const char *what) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(what), table);
        auto st = prepare(sql, false);
        const int rc = st->step();
        if (rc < 0)
            throw lastError(sql);
        // count(*) always returns a row, but min and max of an empty table return NULL, which
        // becomes nullopt here.
        return rc > 0 && !st->isNull(0) ? std::optional<qint64>(st->key(0)) : std::nullopt;
    };
    const auto count = single("count(*)");
    if (!count || *count == 0)
        return {};
    const auto first = single("min(rowid)"), last = single("max(rowid)");
    // Dense case, e.g. count 5, min 10, max 14: 14-10+1 is 5, so 10..14 is returned without
    // reading a rowid. The unsigned arithmetic keeps a huge span from overflowing.
    if (first && last && quint64(*last) - quint64(*first) + 1 == quint64(*count)) {
        std::vector<qint64> order(static_cast<size_t>(*count));
        std::iota(order.begin(), order.end(), *first);
        return order;
    }
    const QString sql = QStringLiteral("SELECT rowid FROM %1").arg(table);
    auto st = prepare(sql, false);
    std::vector<qint64> order;
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    int rc;
    while ((rc = st->step()) > 0) {
        const qint64 id = st->key(0);
        low = std::min(low, id);
        high = std::max(high, id);
        order.push_back(id);
    }
    if (rc < 0)
        throw lastError(sql);
    if (order.empty() || std::is_sorted(order.begin(), order.end()))
        return order;
    const quint64 span = quint64(high) - quint64(low) + 1;
    // When the bitmap would have more 64-bit words than there are rowids, sorting is cheaper: 1000
    // rowids spread over 1,000,000 values need 15625 words, so they are sorted.
    if (span / 64 > order.size()) {
        std::sort(order.begin(), order.end());
        return order;
    }
    // One bit for each value from low to high; rowids are unique, so every set bit stands for
    // exactly one entry.
    std::vector<quint64> marks(size_t((span + 63) / 64));
    for (qint64 id : order) {
        const quint64 at = quint64(id) - quint64(low);
        marks[size_t(at / 64)] |= quint64(1) << (at % 64);
    }
    size_t n = 0;
    for (size_t word = 0; word < marks.size(); ++word)
        for (quint64 bits = marks[word]; bits; bits &= bits - 1)
            order[n++] = qint64(quint64(low) + word * 64 + quint64(__builtin_ctzll(bits)));
    return order;
}


std::unique_ptr<EngineStatement> SqliteEngine::prepare(const QString &sql, bool persistent)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    // A persistent statement is one the caller means to keep and reuse. On failure st is
    // finalized, which accepts null, before lastError reads the connection's message.
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        throw lastError(sql);
    }
    return std::make_unique<SqliteStatement>(st);
}

void SqliteEngine::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message from sqlite3_exec is freed unused; the thrown error is built from the
        // connection's own code and message.
        sqlite3_free(err);
        throw lastError(sql);
    }
}

void SqliteEngine::endQuietly(bool commit)
{
    // The result is ignored so that ending a transaction here never throws, for example while
    // already unwinding from another error.
    sqlite3_exec(m_db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

qint64 SqliteEngine::changeMark()
{
    // The statement is prepared once and kept. data_version changes only when another connection
    // commits to the file, never for this connection's own commits.
    if (!m_mark
        && sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_mark, nullptr) != SQLITE_OK)
        throw lastError(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(m_mark);
    const qint64 mark = rc == SQLITE_ROW ? sqlite3_column_int64(m_mark, 0) : -1;
    // A reset after every step lets the next call read a fresh value.
    sqlite3_reset(m_mark);
    if (rc != SQLITE_ROW)
        throw lastError(QStringLiteral("PRAGMA data_version"));
    return mark;
}

terral::Error SqliteEngine::lastError(const QString &sql) const
{
    return engineError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), m_path, sql);
}

std::vector<schema::DeclaredColumn> SqliteEngine::declaredColumns(const Table &table)
{
    const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table.name));
    auto st = prepare(sql, false);
    std::vector<schema::DeclaredColumn> found;
    int rc;
    while ((rc = st->step()) == 1)
        found.push_back({st->value(1).s, st->value(2).s, st->value(3).i != 0});
    if (rc < 0)
        throw lastError(sql);
    return found;
}

QString SqliteEngine::orderIndexStatement(const schema::OrderIndex &index) const
{
    // The same terms as the translated order, so the planner sees the index serves it; the rowid
    // that breaks ties is in every index already.
    QStringList terms;
    for (int p = 1; p <= index.positions; ++p)
        terms << dialect::positionTerms(*index.table, p);
    // IF NOT EXISTS makes repeating this statement harmless once the index exists.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(index.name, QLatin1String(index.table->name), terms.join(QStringLiteral(", ")));
}

bool SqliteEngine::hasIndex(const QString &name)
{
    // Compared with NOCASE because SQLite treats index names without regard to case.
    const QString sql = QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ? COLLATE NOCASE");
    auto st = prepare(sql, false);
    st->bind(1, Value::text(name));
    const int rc = st->step();
    if (rc < 0)
        throw lastError(sql);
    return rc == 1;
}

void SqliteEngine::addTextMatching()
{
    // The argument counts, 3 and 4, must match the calls that dialect writes into SQL. A function
    // called with any other count is not found.
    sqlite3_create_function_v2(m_db, dialect::likeFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               likeOnValueText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, dialect::matchFunction, 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               matchValueText, nullptr, nullptr, nullptr);
}

} // namespace store::sqlite
