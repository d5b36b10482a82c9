/*
 * Implements the store's engine interface over a libpq connection. PgEngine owns the connection:
 * it maps the file engine's transaction statements to server isolation levels, rebuilds the
 * connection and session after a break (numbering connections so statements and cursors know when
 * theirs is gone), counts other connections' commits through LISTEN and NOTIFY as the change mark,
 * and turns server errors into terral::Error by SQLSTATE. PgStatement keeps its bound values as
 * text and runs as a named prepared statement, an unnamed one, or a cursor read in pieces sized by
 * memory; it converts each cell by its server type and resolves displayed-text filter terms to key
 * lists on the client before running. CopyStream feeds a whole table through COPY.
 */
#include "store/postgres/pgengine.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/rowset.h"
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace store::postgres {

namespace msg = terral::messages;

namespace {

// Type numbers of the server's built-in types (pg_type.h, stable across versions).
enum : Oid { BoolType = 16, Int8Type = 20, Int2Type = 21, Int4Type = 23, OidType = 26, Float4Type = 700,
             Float8Type = 701, TimestampType = 1114, NumericType = 1700 };

enum class Cell { Null, Integer, Real, Text };

// A date column comes back with the time of day; a date without one is stored by the program as
// the day alone, and reads back so.
int dateLength(const char *text, int length)
{
    // A 19-character value ending in this 9-character suffix gives 10, the day alone; any other
    // time of day keeps all 19.
    static constexpr char midnight[] = " 00:00:00";
    constexpr int n = int(sizeof midnight) - 1;
    return length > n && std::memcmp(text + length - n, midnight, n) == 0 ? length - n : length;
}

Cell cellKind(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return Cell::Null;
    switch (PQftype(result, column)) {
    case BoolType:
    case Int8Type:
    case Int2Type:
    case Int4Type:
    // Booleans count as integers: integerOf reads 't' as 1 and anything else as 0.
    case OidType: return Cell::Integer;
    case Float4Type:
    case Float8Type: return Cell::Real;
    case NumericType: {
        // A sum of whole numbers is a whole number, as the file engine gives it.
        const char *text = PQgetvalue(result, row, column);
        // A text with '.', an exponent or the 'N' of NaN is real; "42" gives the integer 42 and
        // "42.0" the real 42.0.
        return std::strpbrk(text, ".eEN") ? Cell::Real : Cell::Integer;
    }
    default: return Cell::Text;
    }
}

qint64 integerOf(const PGresult *result, int row, int column)
{
    const char *text = PQgetvalue(result, row, column);
    if (PQftype(result, column) == BoolType)
        return text[0] == 't' ? 1 : 0;
    // Every other integer type arrives as decimal text.
    return std::strtoll(text, nullptr, 10);
}

Value readValue(const PGresult *result, int row, int column)
{
    switch (cellKind(result, row, column)) {
    case Cell::Null: return Value::null();
    case Cell::Integer: return Value::integer(integerOf(result, row, column));
    case Cell::Real: return Value::real(std::strtod(PQgetvalue(result, row, column), nullptr));
    case Cell::Text: break;
    }
    const char *text = PQgetvalue(result, row, column);
    int length = PQgetlength(result, row, column);
    // Only timestamp columns lose a midnight suffix; other text types keep their full length.
    if (PQftype(result, column) == TimestampType)
        length = dateLength(text, length);
    return Value::text(QString::fromUtf8(text, length));
}

QByteArray valueBytes(const Value &v)
{
    switch (v.type) {
    case Value::Integer: return QByteArray::number(v.i);
    // As many digits as give the same double back.
    case Value::Real: return QByteArray::number(v.d, 'g', 17);
    case Value::Text: return v.s.toUtf8();
    case Value::Null: break;
    }
    // Null gives an empty array; nullness is carried separately, by m_null for a statement and by
    // \N in a copy.
    return QByteArray();
}

} // namespace

// ---- PgStatement

PgStatement::PgStatement(PgEngine &engine, ServerStatement statement, QString name)
    : m_engine(engine), m_statement(std::move(statement)), m_name(std::move(name)),
      m_values(size_t(m_statement.parameterCount)), m_null(size_t(m_statement.parameterCount), true),
      m_connection(engine.connectionNumber())
{
}

// Closes a cursor still open before the results are freed; the named statement is not deallocated
// on the server here.
PgStatement::~PgStatement()
{
    closeCursor();
    PQclear(m_result);
    PQclear(m_description);
}

bool PgStatement::bind(int index, const Value &v)
{
    // Index is 1-based; one outside the statement's parameters is refused without changing any
    // binding.
    if (index < 1 || index > m_statement.parameterCount)
        return false;
    m_null[size_t(index - 1)] = v.isNull();
    // Values are kept as text and sent in text format, so the server converts each to the type its
    // parameter takes.
    m_values[size_t(index - 1)] = valueBytes(v);
    return true;
}

bool PgStatement::bindKey(int index, qint64 key) { return bind(index, Value::integer(key)); }

// A named statement exists only on the connection it was prepared on; after reopen brought a new
// one, it is prepared again under the same name before use. Unnamed statements need nothing.
bool PgStatement::preparedHere() const
{
    if (m_name.isEmpty() || m_connection == m_engine.connectionNumber())
        return true;
    PGresult *r = PQprepare(m_engine.handle(), m_name.toUtf8().constData(), m_statement.sql.toUtf8().constData(), 0, nullptr);
    if (!m_engine.accept(r, false))
        return false;
    PQclear(r);
    m_connection = m_engine.connectionNumber();
    return true;
}

bool PgStatement::run()
{
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    // reopen first replaces a broken connection, or fails while the owner of a lost transaction
    // has not ended it yet.
    if (!m_engine.reopen() || !preparedHere())
        return false;
    // Copies, so the client terms' key lists replace the bound texts for this run only and the
    // bindings stay as they were set.
    std::vector<QByteArray> values = m_values;
    std::vector<bool> nulls = m_null;
    try {
        for (const ClientTerm &term : m_statement.clientTerms) {
            const size_t at = size_t(term.parameter - 1);
            // The term's parameter holds the wanted text; it is replaced by an array literal of
            // the matching keys, such as {3,17}, or {} when the text was null.
            values[at] = nulls[at] ? QByteArrayLiteral("{}") : m_engine.matchingKeys(term, QString::fromUtf8(values[at]));
            nulls[at] = false;
        }
    } catch (const terral::Error &) {
        // The error is kept in the engine, where lastError finds it.
        return false;
    }
    std::vector<const char *> pointers(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        pointers[i] = nulls[i] ? nullptr : values[i].constData();
    // After readInPieces the statement runs as a cursor instead of in one result.
    if (m_inPieces)
        return declare(pointers);
    PGresult *result =
        m_name.isEmpty()
            ? PQexecParams(m_engine.handle(), m_statement.sql.toUtf8().constData(), int(values.size()), nullptr,
                           pointers.data(), nullptr, nullptr, 0)
            : PQexecPrepared(m_engine.handle(), m_name.toUtf8().constData(), int(values.size()), pointers.data(),
                             nullptr, nullptr, 0);
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    if (!m_engine.accept(result, true))
        return false;
    m_result = result;
    // Counts changed rows and sends, or leaves to the commit, the change note.
    m_engine.noteChanges(result, false);
    return true;
}

namespace {
// A cursor's first piece, and the bounds of the pieces after it, which are sized to hold about
// `pieceBytes` each: keys come many thousands at a time, memos a few.
constexpr int firstPiece = 256, leastPiece = 16, mostPiece = 16384;
// 4 MiB.
constexpr size_t pieceBytes = size_t(4) << 20;
} // namespace

bool PgStatement::declare(const std::vector<const char *> &values)
{
    // Outside a transaction the cursor must outlive the statement's own; inside one it reads
    // that transaction's snapshot and ends with it.
    const bool held = !m_engine.inTransaction();
    const QByteArray name = m_engine.nextCursorName();
    const QByteArray sql = "DECLARE " + name + " NO SCROLL CURSOR " + (held ? "WITH HOLD " : "") + "FOR "
                           + m_statement.sql.toUtf8();
    PGresult *declared = PQexecParams(m_engine.handle(), sql.constData(), int(values.size()), nullptr,
                                      values.data(), nullptr, nullptr, 0);
    if (!m_engine.accept(declared, false))
        return false;
    PQclear(declared);
    m_cursor = name;
    m_cursorHeld = held;
    // Recorded so closeCursor can tell whether the cursor still exists: the same connection and,
    // for a cursor without hold, the same transaction.
    m_cursorEnds = m_engine.transactionEnds();
    m_cursorConnection = m_engine.connectionNumber();
    m_piece = firstPiece;
    // The first piece is fetched at once, so run leaves a result to step through as in the plain
    // case.
    return fetchPiece();
}

bool PgStatement::fetchPiece()
{
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    const QByteArray sql = "FETCH FORWARD " + QByteArray::number(m_piece) + " FROM " + m_cursor;
    PGresult *r = PQexec(m_engine.handle(), sql.constData());
    // A failed fetch closes the cursor and keeps the error; callers then give -1 or false.
    if (!m_engine.accept(r, true)) {
        closeCursor();
        return false;
    }
    m_result = r;
    const int rows = PQntuples(r);
    // A short piece is the last one, so the cursor is closed now. Otherwise the next piece is
    // sized from this one: 256 rows taking 1 MiB give 256 × 4 MiB / 1 MiB = 1024 rows next, while
    // 256 rows of 64 MiB give 16.
    if (rows < m_piece) {
        closeCursor();
    } else {
        // At least one byte, so the division never divides by zero.
        const size_t bytes = std::max<size_t>(PQresultMemorySize(r), 1);
        m_piece = int(std::clamp<double>(double(rows) * double(pieceBytes) / double(bytes), leastPiece, mostPiece));
    }
    return true;
}

void PgStatement::closeCursor()
{
    if (m_cursor.isEmpty())
        return;
    // A cursor of a transaction since ended, or of a connection since lost, is gone already; closing
    // it would fail, and fail the transaction open now.
    const bool open = m_cursorConnection == m_engine.connectionNumber() && !m_engine.isBroken()
                      && (m_cursorHeld || m_cursorEnds == m_engine.transactionEnds());
    if (open)
        PQclear(PQexec(m_engine.handle(), ("CLOSE " + m_cursor).constData()));
    // The name is cleared either way, so a second close does nothing.
    m_cursor.clear();
}

int PgStatement::step()
{
    // The first step runs the statement; reset clears m_result, so the step after it runs again
    // with the new bindings.
    if (!m_result && !run())
        return -1;
    if (m_row + 1 < PQntuples(m_result)) {
        ++m_row;
        return 1;
    }
    // When the piece is used up and a cursor is open, the next piece is fetched; an empty piece
    // means the rows are done.
    if (!m_cursor.isEmpty()) {
        if (!fetchPiece())
            return -1;
        if (PQntuples(m_result) > 0) {
            m_row = 0;
            return 1;
        }
    }
    // Parks past the last row, so value reads null and key reads 0 from now on.
    m_row = PQntuples(m_result);
    return 0;
}

bool PgStatement::insert(qint64 *key)
{
    if (!run())
        return false;
    *key = PQntuples(m_result) > 0 ? std::strtoll(PQgetvalue(m_result, 0, 0), nullptr, 10) : 0;
    m_engine.noteInsert(*key);
    // The result is dropped so that a later run starts afresh.
    PQclear(m_result);
    m_result = nullptr;
    return true;
}

void PgStatement::reset()
{
    closeCursor();
    m_inPieces = false;
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    // Every parameter goes back to null: one not bound again is sent as NULL.
    std::fill(m_null.begin(), m_null.end(), true);
    for (QByteArray &v : m_values)
        v.clear();
}

// Columns asked for before a run come from describing the statement; an unnamed one is first
// prepared as the unnamed statement, which a later PQexecParams replaces. The description is kept
// for the statement's life.
bool PgStatement::describe() const
{
    if (m_description)
        return true;
    if (!m_engine.reopen() || !preparedHere())
        return false;
    PGconn *conn = m_engine.handle();
    if (m_name.isEmpty()) {
        PGresult *prepared = PQprepare(conn, "", m_statement.sql.toUtf8().constData(), 0, nullptr);
        if (!m_engine.accept(prepared, false))
            return false;
        PQclear(prepared);
    }
    PGresult *d = PQdescribePrepared(conn, m_name.toUtf8().constData());
    if (!m_engine.accept(d, false))
        return false;
    m_description = d;
    return true;
}

int PgStatement::columnCount() const
{
    if (m_result)
        return PQnfields(m_result);
    return describe() ? PQnfields(m_description) : 0;
}

QString PgStatement::columnName(int i) const
{
    const PGresult *r = m_result ? m_result : (describe() ? m_description : nullptr);
    // The server folds unquoted names to lower case; the program's names are upper case.
    return r ? QString::fromUtf8(PQfname(r, i)).toUpper() : QString();
}

Value PgStatement::value(int i) const
{
    // A row or column out of range reads as null rather than failing.
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || i < 0 || i >= PQnfields(m_result))
        return Value::null();
    return readValue(m_result, m_row, i);
}

bool PgStatement::isNull(int i) const { return value(i).isNull(); }

qint64 PgStatement::key(int i) const
{
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result))
        return 0;
    // A null key has empty text, which reads as 0.
    return std::strtoll(PQgetvalue(m_result, m_row, i), nullptr, 10);
}

void PgStatement::valueText(QString &into, int column, Kind kind) const { into = valuetext::format(kind, value(column)); }

bool PgStatement::readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first)
{
    // When the caller has not stepped yet, one step runs the statement and makes row 0 current; a
    // failed run gives false.
    if (!firstRowReady && step() < 0)
        return false;
    if (!m_result)
        return true;
    for (;;) {
        const int n = PQnfields(m_result), count = PQntuples(m_result);
        // Reads from the current row to the end of the piece; for a cursor the next piece is then
        // fetched and reading goes on from row 0, and without one the result's end is the end.
        for (; m_row >= 0 && m_row < count; ++m_row) {
            // With keyColumn -1 every row gets the key 0.
            rows.appendRow(keyColumn >= 0 ? std::strtoll(PQgetvalue(m_result, m_row, keyColumn), nullptr, 10) : 0);
            for (int c = first; c < n; ++c) {
                switch (cellKind(m_result, m_row, c)) {
                case Cell::Null: rows.appendNull(); break;
                case Cell::Integer: rows.appendInteger(integerOf(m_result, m_row, c)); break;
                case Cell::Real: rows.appendReal(std::strtod(PQgetvalue(m_result, m_row, c), nullptr)); break;
                case Cell::Text: {
                    const char *text = PQgetvalue(m_result, m_row, c);
                    const int length = PQgetlength(m_result, m_row, c);
                    // The same midnight trimming as readValue, so both read paths give a date the
                    // same text.
                    rows.appendText(text, PQftype(m_result, c) == TimestampType ? dateLength(text, length) : length);
                    break;
                }
                }
            }
        }
        if (m_cursor.isEmpty())
            return true;
        if (!fetchPiece())
            return false;
        m_row = 0;
    }
}

// ---- PgEngine

PgEngine::PgEngine(PGconn *connection, ServerName name, ConnectionParameters parameters)
    : m_conn(connection), m_name(std::move(name)), m_parameters(std::move(parameters))
{
}

// A new connection with the parameters connectEngine used; the caller checks its status and owns
// it.
PGconn *PgEngine::open() const
{
    std::vector<const char *> k, v;
    for (qsizetype i = 0; i < m_parameters.keys.size(); ++i) {
        k.push_back(m_parameters.keys[i].constData());
        v.push_back(m_parameters.values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    // The server's notices are for its administrator, not for the program's output.
    if (conn)
        PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    return conn;
}

// Runs on every new connection, since these settings belong to a session and a reconnect starts a
// fresh one.
void PgEngine::startSession()
{
    // Dates as ISO text; reals with the digits that give the same double back; no statement of
    // another session's settings changes how values read.
    exec(QStringLiteral("SET DateStyle = ISO"));
    exec(QStringLiteral("SET extra_float_digits = 1"));
    exec(QStringLiteral("SET IntervalStyle = postgres"));
    // A post told it is stored is on the server's disk, whatever the server's default says.
    exec(QStringLiteral("SET synchronous_commit = on"));
    // A row another connection holds is waited for as long as a file held by another program.
    exec(QStringLiteral("SET lock_timeout = %1").arg(Database::busyWaitMs));
    // A standby refuses LISTEN; it only reads, and what its primary commits reaches it anyway.
    PGresult *recovery = run(QStringLiteral("SELECT pg_is_in_recovery()"));
    // The standby test reads the first column of a one-row result as 't' or 'f'.
    const bool standby = std::strcmp(PQgetvalue(recovery, 0, 0), "t") == 0;
    PQclear(recovery);
    if (!standby)
        exec(QStringLiteral("LISTEN terral_changes"));
}

void PgEngine::noteBroken()
{
    m_broken = true;
    // A transaction open when the connection broke stays recorded until its owner ends it through
    // endQuietly.
    m_lostTransaction = m_lostTransaction || m_inTransaction;
}

bool PgEngine::reopen()
{
    if (!m_broken && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // The first time a break is noticed, the error is recorded as 08006, connection failure, so
    // lastError reports the server as away.
    if (!m_broken) {
        noteBroken();
        m_errorState = "08006";
        m_errorText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    }
    // The owner of a transaction the broken connection took with it ends it first: nothing it
    // sends after that may run outside it.
    if (m_lostTransaction)
        return false;
    PGconn *fresh = open();
    if (!fresh || PQstatus(fresh) != CONNECTION_OK) {
        m_errorText = QString::fromUtf8(PQerrorMessage(fresh)).trimmed();
        PQfinish(fresh);
        return false;
    }
    PQfinish(m_conn);
    m_conn = fresh;
    // Statements and cursors compare this number with the one they were made on to learn that the
    // server has forgotten them.
    ++m_connectionNumber;
    m_broken = false;
    m_inTransaction = false;
    m_wrote = false;
    // Notes of others' commits sent while the connection was away are lost: rows kept may be stale.
    ++m_mark;
    // A failed session start makes reopen fail, with the server's error kept for lastError.
    try {
        startSession();
    } catch (const terral::Error &) {
        return false;
    }
    return true;
}

std::unique_ptr<EngineStatement> PgEngine::prepare(const QString &sql, bool persistent)
{
    // rewrite turns the store's SQL into the server's, client terms included.
    ServerStatement statement = rewrite(sql);
    QString name;
    // A persistent statement gets a fresh name, terral_N, and is prepared now, so an error in its
    // SQL throws here; any other is sent whole on every run.
    if (persistent) {
        if (!reopen())
            throw lastError(sql);
        name = QStringLiteral("terral_%1").arg(++m_nextName);
        PGresult *r = PQprepare(m_conn, name.toUtf8().constData(), statement.sql.toUtf8().constData(), 0, nullptr);
        if (!accept(r, false))
            throw lastError(sql);
        PQclear(r);
    }
    return std::make_unique<PgStatement>(*this, std::move(statement), name);
}

bool PgEngine::accept(PGresult *result, bool wantRows)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // Commands and rows are accepted, an empty query only when no rows were wanted. After false
    // the result, null included, has had its error kept and been freed, and must not be used.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || (!wantRows && status == PGRES_EMPTY_QUERY))
        return true;
    keepError(result);
    PQclear(result);
    return false;
}

void PgEngine::keepError(PGresult *result)
{
    const auto field = [&](int code) {
        const char *f = result ? PQresultErrorField(result, code) : nullptr;
        return f ? QString::fromUtf8(f) : QString();
    };
    // A null result, or one without SQLSTATE, counts as a lost connection, 08006.
    m_errorState = result && PQresultErrorField(result, PG_DIAG_SQLSTATE) ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE))
                                                                           : QByteArray("08006");
    m_errorText = field(PG_DIAG_MESSAGE_PRIMARY);
    if (m_errorText.isEmpty())
        m_errorText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    // Table, column and constraint names are upper-cased to match the program's names, which
    // serverError looks up.
    m_errorTable = field(PG_DIAG_TABLE_NAME).toUpper();
    m_errorColumn = field(PG_DIAG_COLUMN_NAME).toUpper();
    m_errorConstraint = field(PG_DIAG_CONSTRAINT_NAME).toUpper();
    // The connection is gone, or the server is stopping: nothing more comes on it.
    if (!result || PQstatus(m_conn) == CONNECTION_BAD || m_errorState.startsWith("08") || m_errorState == "57P01"
        || m_errorState == "57P02" || m_errorState == "57P03")
        noteBroken();
}

void PgEngine::noteChanges(PGresult *result, bool)
{
    // Only data commands change the count, so a SELECT or BEGIN leaves the previous count
    // standing; the tag "INSERT 0 1" gives 1 and "UPDATE 3" gives 3.
    const char *command = PQcmdStatus(result);
    if (std::strncmp(command, "INSERT", 6) != 0 && std::strncmp(command, "UPDATE", 6) != 0
        && std::strncmp(command, "DELETE", 6) != 0 && std::strncmp(command, "COPY", 4) != 0)
        return;
    m_changed = std::strtoll(PQcmdTuples(result), nullptr, 10);
    // In a transaction the write is only marked; COMMIT and endQuietly then send the note inside
    // it before committing, and the server delivers it only if the commit succeeds.
    if (inTransaction()) {
        m_wrote = true;
    } else {
        // Other connections learn of a change by this note; in a transaction it goes with the commit.
        PQclear(PQexec(m_conn, "NOTIFY terral_changes"));
    }
}

// Parameters are sent as text and a failure throws the kept error; on success the caller owns the
// result and must PQclear it.
PGresult *PgEngine::run(const QString &sql, const std::vector<QByteArray> &parameters)
{
    if (!reopen())
        throw lastError(sql);
    std::vector<const char *> values;
    for (const QByteArray &p : parameters)
        values.push_back(p.constData());
    PGresult *r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
    if (!accept(r, false))
        throw lastError(sql);
    return r;
}

void PgEngine::exec(const QString &sql)
{
    const QString s = sql.trimmed();
    QString server;
    if (s.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
        return; // the file engine's settings
    if (!reopen())
        throw lastError(sql);
    bool begins = false;
    // The file engine's BEGIN forms map to isolation levels, and each clears m_wrote for the new
    // transaction.
    if (s.compare(QLatin1String("BEGIN IMMEDIATE"), Qt::CaseInsensitive) == 0) {
        begins = true;
        // Writers check each record as they change it: the latest committed data.
        server = QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
        m_wrote = false;
    } else if (s.compare(QLatin1String("BEGIN EXCLUSIVE"), Qt::CaseInsensitive) == 0) {
        server = QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE");
        m_wrote = false;
    } else if (s.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0) {
        // A run of reads sees one snapshot, as it does in the file.
        server = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ");
        m_wrote = false;
        begins = true;
    } else if (s.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
        if (m_wrote)
            PQclear(run(QStringLiteral("NOTIFY terral_changes")));
        m_wrote = false;
        // The transaction counts as ended before COMMIT is sent, so cursors without hold are
        // treated as gone whether or not the commit succeeds.
        m_inTransaction = false;
        ++m_transactionEnds;
        PGresult *r = PQexec(m_conn, "COMMIT");
        if (!accept(r, false))
            throw lastError(sql);
        // A transaction that failed earlier ends rolled back, and says so only here.
        const bool rolledBack = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        PQclear(r);
        if (rolledBack) {
            // 40000 is SQLSTATE transaction rollback; serverError has no case of its own for it
            // and reports it as General with this text.
            m_errorState = "40000";
            m_errorText = QStringLiteral("transaction rolled back");
            throw lastError(sql);
        }
        return;
    } else {
        // ROLLBACK and END also end a transaction, so cursors tied to it count as gone.
        if (s.startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive)
            || s.startsWith(QLatin1String("END"), Qt::CaseInsensitive))
            ++m_transactionEnds;
        server = rewrite(sql).sql;
    }
    PGresult *r = PQexec(m_conn, server.toUtf8().constData());
    if (!accept(r, false))
        throw lastError(sql);
    // Set only after the server accepted the BEGIN.
    if (begins)
        m_inTransaction = true;
    noteChanges(r, false);
    PQclear(r);
}

// Ends without throwing: the state is reset first, a broken connection is left as it is, and a
// failed COMMIT or ROLLBACK only keeps its error. Clearing m_lostTransaction lets reopen reconnect
// again.
void PgEngine::endQuietly(bool commit)
{
    ++m_transactionEnds;
    m_inTransaction = false;
    m_lostTransaction = false;
    if (m_broken) {
        m_wrote = false;
        return; // the server ended it with the connection
    }
    if (commit && m_wrote)
        PQclear(PQexec(m_conn, "NOTIFY terral_changes"));
    m_wrote = false;
    PGresult *r = PQexec(m_conn, commit ? "COMMIT" : "ROLLBACK");
    if (accept(r, false))
        PQclear(r);
}

bool PgEngine::inTransaction() const
{
    // While broken, the last known state stands in for the server's; otherwise libpq's status
    // decides, and a transaction that failed still counts as open until it is ended.
    if (m_broken)
        return m_inTransaction;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

qint64 PgEngine::changeMark()
{
    // A round trip: notes of commits made before it have arrived by its end. In a transaction it
    // also takes the snapshot.
    PQclear(run(QStringLiteral("SELECT 1")));
    PQconsumeInput(m_conn);
    const int self = PQbackendPID(m_conn);
    // Notes from this connection's own NOTIFY are skipped by backend process id, so its own writes
    // never move the mark; each note from another connection moves it by one.
    while (PGnotify *note = PQnotifies(m_conn)) {
        if (note->be_pid != self)
            ++m_mark;
        PQfreemem(note);
    }
    return m_mark;
}

std::vector<qint64> PgEngine::keysInOrder(const QString &table)
{
    // Keys given one after another, as a table only ever added to has them, are known by their
    // count and two ends: counting is about twice as fast as reading a million keys.
    PGresult *ends = run(QStringLiteral("SELECT count(*), min(%1), max(%1) FROM %2").arg(QLatin1String(keyName), table));
    const qint64 count = std::strtoll(PQgetvalue(ends, 0, 0), nullptr, 10);
    const qint64 first = std::strtoll(PQgetvalue(ends, 0, 1), nullptr, 10);
    const qint64 last = std::strtoll(PQgetvalue(ends, 0, 2), nullptr, 10);
    PQclear(ends);
    std::vector<qint64> keys;
    if (count == 0)
        return keys;
    // With count 5, min 10 and max 14, 14 − 10 + 1 = 5, so the keys are 10 to 14 without reading
    // them; min 10 and max 20 with 5 rows fall to the full read. Unsigned arithmetic keeps the
    // subtraction from overflowing.
    if (quint64(last) - quint64(first) + 1 == quint64(count)) {
        keys.resize(size_t(count));
        std::iota(keys.begin(), keys.end(), first);
        return keys;
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(QLatin1String(keyName), table);
    auto st = prepare(sql, false);
    // Read through a cursor in pieces, since the keys may not fit in memory at once.
    st->readInPieces();
    keys.reserve(size_t(count));
    int rc;
    while ((rc = st->step()) > 0)
        keys.push_back(st->key(0));
    if (rc < 0)
        throw lastError(sql);
    return keys;
}

// Reads the key and the column of every row of the term's table (every non-null one for a like
// term), formats each value as a person sees it and tests it against the wanted text, giving the
// hits as an array literal such as {3,17}. Prefix terms compare ignoring case, exact terms
// exactly, and like terms through dialect::like, where an empty formatted text never matches.
QByteArray PgEngine::matchingKeys(const ClientTerm &term, const QString &wanted)
{
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3%4")
                            .arg(QLatin1String(keyName), term.column, term.table,
                                 term.like ? QStringLiteral(" WHERE %1 IS NOT NULL").arg(term.column) : QString());
    if (!reopen())
        throw lastError(sql);
    // Row by row: the candidates are read once and not kept.
    if (!PQsendQueryParams(m_conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
        || !PQsetSingleRowMode(m_conn)) {
        keepError(nullptr);
        throw lastError(sql);
    }
    QByteArray keys("{");
    bool failed = false;
    // Results are drained to the end even after an error, so the connection is free for the next
    // command.
    while (PGresult *r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            const QString text = valuetext::format(term.kind, readValue(r, 0, 1));
            const bool hit = term.like ? !text.isEmpty() && dialect::like(text, wanted)
                             : term.prefix ? text.startsWith(wanted, Qt::CaseInsensitive)
                                           : text == wanted;
            if (hit) {
                if (keys.size() > 1)
                    keys += ',';
                keys += PQgetvalue(r, 0, 0);
            }
            PQclear(r);
        } else if (status == PGRES_TUPLES_OK) {
            PQclear(r);
        } else if (!failed) {
            failed = true;
            keepError(r);
            PQclear(r);
        } else {
            PQclear(r);
        }
    }
    if (failed)
        throw lastError(sql);
    return keys + '}';
}

terral::Error PgEngine::lastError(const QString &sql) const
{
    // A broken or closed connection always reads as 08006, whatever error came before, so
    // serverError says the server is not responding.
    if (m_broken || PQstatus(m_conn) != CONNECTION_OK)
        return serverError(m_name, QByteArrayLiteral("08006"), m_errorText, sql);
    return serverError(m_name, m_errorState, m_errorText, sql, m_errorTable, m_errorColumn, m_errorConstraint);
}

std::vector<schema::DeclaredColumn> PgEngine::declaredColumns(const Table &table)
{
    // The key column is left out, so the list lines up with the program's own columns.
    PGresult *r = run(QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_nullable "
                                     "FROM information_schema.columns WHERE table_schema = current_schema() "
                                     "AND table_name = $1 AND column_name <> $2 ORDER BY ordinal_position"),
                      {QByteArray(table.name).toLower(), QByteArray(keyName)});
    std::vector<schema::DeclaredColumn> found;
    for (int i = 0; i < PQntuples(r); ++i) {
        const QString type = QString::fromUtf8(PQgetvalue(r, i, 1));
        // Server type names become the file's: character varying with length 40 as VARCHAR(40), a
        // timestamp as DATE, double precision as REAL, bigint as INTEGER, and any other
        // upper-cased as it is.
        QString declared = type.toUpper();
        // In the file's words, which the checks above the engine read.
        if (type == QLatin1String("character varying"))
            declared = QStringLiteral("VARCHAR(%1)").arg(QString::fromUtf8(PQgetvalue(r, i, 2)));
        else if (type == QLatin1String("timestamp without time zone"))
            declared = QStringLiteral("DATE");
        else if (type == QLatin1String("double precision"))
            declared = QStringLiteral("REAL");
        else if (type == QLatin1String("bigint"))
            declared = QStringLiteral("INTEGER");
        // The third field is true when the column is declared NOT NULL.
        found.push_back({QString::fromUtf8(PQgetvalue(r, i, 0)).toUpper(), declared,
                         std::strcmp(PQgetvalue(r, i, 3), "NO") == 0});
    }
    PQclear(r);
    return found;
}

QString PgEngine::orderIndexStatement(const schema::OrderIndex &index) const
{
    return postgres::orderIndexStatement(index);
}

bool PgEngine::hasIndex(const QString &name)
{
    // Unquoted names fold to lower case on the server.
    PGresult *r = run(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = $1"),
                      {name.toLower().toUtf8()});
    const bool found = PQntuples(r) > 0;
    PQclear(r);
    return found;
}

namespace {

// COPY's text format: a tab between values, \N for NULL, backslash escapes in a value.
class CopyStream final : public EngineRowStream
{
public:
    // Starts COPY in the constructor: from here the connection is in copy mode until finish or the
    // destructor ends it.
    CopyStream(PgEngine &engine, const Table &table) : m_engine(engine)
    {
        QStringList names;
        for (const Column &c : table.columns)
            names << QLatin1String(c.name);
        m_sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QLatin1String(table.name), names.join(QStringLiteral(", ")));
        if (!m_engine.reopen())
            throw m_engine.lastError(m_sql);
        PGresult *r = PQexec(m_engine.handle(), m_sql.toUtf8().constData());
        // Any other status means the server refused the COPY; accept keeps its error and frees the
        // result.
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            m_engine.accept(r, false);
            throw m_engine.lastError(m_sql);
        }
        PQclear(r);
        m_open = true;
    }
    ~CopyStream() override
    {
        if (m_open) {
            // The transaction it ran in is rolled back by its owner.
            PQputCopyEnd(m_engine.handle(), "interrompido");
            PQclear(lastResult());
        }
    }

    void add(const std::vector<Value> &values) override
    {
        // Values are written in the order given, one per column named in the COPY statement.
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                m_buffer += '\t';
            if (values[i].isNull()) {
                m_buffer += "\\N";
                continue;
            }
            // In text format only backslash, tab, newline and carriage return need escaping; the
            // rest of the value's bytes go as they are.
            for (const char c : valueBytes(values[i])) {
                switch (c) {
                case '\\': m_buffer += "\\\\"; break;
                case '\t': m_buffer += "\\t"; break;
                case '\n': m_buffer += "\\n"; break;
                case '\r': m_buffer += "\\r"; break;
                default: m_buffer += c;
                }
            }
        }
        m_buffer += '\n';
        // The buffer is sent every 256 KiB, so a large table never sits whole in memory.
        if (m_buffer.size() >= 256 * 1024)
            send();
    }

    void finish() override
    {
        // The last rows are sent, then the end marker; the server reports the COPY's outcome only
        // after that.
        send();
        m_open = false;
        if (PQputCopyEnd(m_engine.handle(), nullptr) != 1)
            fail();
        PGresult *last = lastResult();
        if (!m_engine.accept(last, false))
            throw m_engine.lastError(m_sql);
        // Counts the copied rows and sends or marks the change note, as any write does.
        m_engine.noteChanges(last, true);
        PQclear(last);
    }

private:
    void send()
    {
        if (m_buffer.isEmpty())
            return;
        if (PQputCopyData(m_engine.handle(), m_buffer.constData(), int(m_buffer.size())) != 1)
            fail();
        m_buffer.clear();
    }
    // The connection refused the data: the server's answer says why.
    [[noreturn]] void fail()
    {
        m_open = false;
        m_engine.accept(lastResult(), false);
        throw m_engine.lastError(m_sql);
    }
    // The copy's outcome: the last of the connection's pending results, the others dropped.
    PGresult *lastResult()
    {
        PGresult *last = nullptr;
        while (PGresult *r = PQgetResult(m_engine.handle())) {
            PQclear(last);
            last = r;
        }
        return last;
    }

    PgEngine &m_engine;
    QString m_sql;
    QByteArray m_buffer;
    bool m_open = false;
};

} // namespace

std::unique_ptr<EngineRowStream> PgEngine::rowStream(const Table &table)
{
    return std::make_unique<CopyStream>(*this, table);
}

terral::Error serverError(const ServerName &name, const QByteArray &state, const QString &text, const QString &sql,
                          const QString &table, const QString &column, const QString &constraint)
{
    using C = terral::Error::Code;
    // Class 08 (connection) and class 57P (operator intervention, such as a shutdown) read as the
    // server being away.
    if (state.startsWith("08") || state.startsWith("57P"))
        return terral::Error(C::ServerAway, msg::serverNotResponding(name.host, name.database), sql);
    if (state == "23505") {
        // The program's unique indexes are on a list's one column.
        QString t = table;
        // Without a table name the constraint name gives it: TRL080_KEY points at TRL080.
        if (t.isEmpty() && constraint.endsWith(QLatin1String("_KEY")))
            t = constraint.chopped(4);
        const Table *known = schema::table(t);
        // A known table's first column is the field reported; otherwise the column the server
        // named.
        const QString field = known ? QLatin1String(known->columns[0].name) : column;
        const QString list = msg::listName(t);
        return terral::Error(C::Duplicate, msg::duplicateEntry(list.isEmpty() ? t : list, QString()), sql, field);
    }
    if (state == "23502")
        return terral::Error(C::Required, msg::fieldNeedsValue(column), sql, column);
    // Serialization failure and deadlock are Conflict, a lock wait beyond lock_timeout is Busy,
    // both with the same message.
    if (state == "40001" || state == "40P01")
        return terral::Error(C::Conflict, msg::databaseBusy(), sql);
    if (state == "55P03")
        return terral::Error(C::Busy, msg::databaseBusy(), sql);
    // A read-only transaction and a missing privilege both read as no permission.
    if (state == "25006" || state == "42501")
        return terral::Error(C::ReadOnly, msg::serverNoPermission(name.host, name.database), sql);
    if (state == "53100")
        return terral::Error(C::DiskFull, msg::serverDiskFull(name.host, name.database), sql);
    // Class 22, data exceptions, keep the server's own text.
    if (state.startsWith("22"))
        return terral::Error(C::InvalidValue, msg::databaseRefused(text), sql);
    return terral::Error(C::General, msg::databaseRefused(text), sql);
}

} // namespace store::postgres
