/*
 * Wraps a database engine behind statements, transactions and a database object that turns each
 * engine failure into a thrown terral::Error carrying the failing SQL. Statements are either owned
 * and prepared for one use, or borrowed from the database's cache by SQL text and reset when
 * released. Transactions begin on construction and end quietly on destruction unless committed;
 * read transactions join one already open. checkSchema compares the file's tables with the
 * expected schema and records the text widths and NOT NULL columns that width() and isRequired()
 * later answer.
 */
#include "store/database.h"
#include "core/messages.h"
#include "store/engine.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace store {

namespace msg = terral::messages;

namespace {
QString displayPath(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }
} // namespace

// ---- Statement

Statement::Statement(Database &db, const QString &sql) : m_db(db), m_owned(db.engine().prepare(sql, false)), m_sql(sql)
{
    // m_stmt points into m_owned, so the owned statement lives exactly as long as this object.
    m_stmt = m_owned.get();
}

Statement::Statement(Database &db, EngineStatement *cached, const QString &sql) : m_db(db), m_stmt(cached), m_sql(sql) {}

Statement::~Statement()
{
    // A cached statement outlives this object, so it is reset for its next borrower; an owned one
    // goes with m_owned.
    if (!m_owned)
        m_stmt->reset();
}

void Statement::bind(int index, const Value &v)
{
    // fail throws the engine's last error for this statement's SQL, so a failure never returns
    // here.
    if (!m_stmt->bind(index, v))
        m_db.fail(m_sql);
}

void Statement::bindText(int index, const QString &text) { bind(index, Value::text(text)); }

void Statement::bindKey(int index, qint64 key)
{
    if (!m_stmt->bindKey(index, key))
        m_db.fail(m_sql);
}

bool Statement::step()
{
    const int rc = m_stmt->step();
    if (rc < 0)
        m_db.fail(m_sql);
    // A negative result is an error, a positive one a row ready to read, and zero the end of the
    // rows.
    return rc > 0;
}

qint64 Statement::insert()
{
    qint64 key = 0;
    if (!m_stmt->insert(&key))
        m_db.fail(m_sql);
    return key;
}

void Statement::reset() { m_stmt->reset(); }

void Statement::readInPieces() { m_stmt->readInPieces(); }

int Statement::columnCount() const { return m_stmt->columnCount(); }

QString Statement::columnName(int i) const { return m_stmt->columnName(i); }

Value Statement::value(int i) const { return m_stmt->value(i); }

bool Statement::isNull(int i) const { return m_stmt->isNull(i); }

qint64 Statement::key(int i) const { return m_stmt->key(i); }

void Statement::valueText(QString &into, int column, Kind kind) const { m_stmt->valueText(into, column, kind); }

void Statement::readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first)
{
    if (!m_stmt->readRows(rows, firstRowReady, keyColumn, first))
        m_db.fail(m_sql);
}

// ---- Transaction

Transaction::Transaction(Database &db, Kind kind) : m_db(db)
{
    // The file has one writer at a time, which is already serializable.
    m_db.exec(kind == Kind::Serializable ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
}

void runSerializable(const std::function<void()> &work)
{
    constexpr int attempts = 8;
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const terral::Error &e) {
            // Only a conflict is tried again, at once and up to eight tries in all. The eighth
            // conflict, or any other error on any try, goes to the caller.
            if (e.code() != terral::Error::Code::Conflict || attempt == attempts)
                throw;
        }
    }
}

Transaction::~Transaction()
{
    // Without commit(), including when COMMIT itself threw before m_done was set, the work is
    // rolled back quietly.
    if (!m_done)
        m_db.endQuietly(false);
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

ReadTransaction::ReadTransaction(Database &db) : m_db(db)
{
    // Inside a transaction already open, the reads join it, and this object neither begins nor
    // ends anything.
    if (!m_db.inTransaction()) {
        m_db.exec(QStringLiteral("BEGIN"));
        m_began = true;
    }
}

ReadTransaction::~ReadTransaction()
{
    if (m_began)
        m_db.endQuietly(true);
}

// ---- Database

Database::Database(std::unique_ptr<Engine> engine, QString path) : m_engine(std::move(engine)), m_path(std::move(path))
{
}

Database::~Database() = default;

void Database::exec(const QString &sql) { m_engine->exec(sql); }

void Database::createOrderIndexes()
{
    // Creates every order index without asking whether it already exists.
    for (const schema::OrderIndex &index : schema::orderIndexes())
        exec(m_engine->orderIndexStatement(index));
}

int Database::addOrderIndexes()
{
    int added = 0;
    Transaction t(*this);
    for (const schema::OrderIndex &index : schema::orderIndexes())
        if (!m_engine->hasIndex(index.name)) {
            exec(m_engine->orderIndexStatement(index));
            ++added;
        }
    t.commit();
    return added;
}

terral::Error Database::lastError(const QString &sql) const { return m_engine->lastError(sql); }

void Database::fail(const QString &sql) const { throw lastError(sql); }

qint64 Database::changedRows() const { return m_engine->changedRows(); }

QString Database::rowVersion() const { return m_engine->rowVersion(); }

qint64 Database::lastInsertKey() const { return m_engine->lastInsertKey(); }

bool Database::inTransaction() const { return m_engine->inTransaction(); }

void Database::endQuietly(bool commit) { m_engine->endQuietly(commit); }

QString Database::displayName() const { return m_server ? m_path : displayPath(m_path); }

void Database::checkWritable() const
{
    // For a server, the stored read-only message is used. For a file, a count of other names is
    // reported before the plain read-only message.
    if (m_readOnly && m_server)
        throw terral::Error(terral::Error::Code::ReadOnly, m_readOnlyMessage);
    if (m_readOnly && m_otherNames > 0)
        throw terral::Error(terral::Error::Code::ReadOnly, msg::databaseHasOtherNames(displayPath(m_path), m_otherNames));
    if (m_readOnly)
        throw terral::Error(terral::Error::Code::ReadOnly, msg::databaseReadOnly(displayPath(m_path)));
}

std::unique_ptr<Statement> Database::cached(const QString &sql)
{
    auto found = m_cache.find(sql);
    // Prepared once per SQL text and kept. Each call hands out a Statement borrowing it, so two
    // live ones for one text share its position.
    if (found == m_cache.end())
        found = m_cache.emplace(sql, m_engine->prepare(sql, true)).first;
    return std::make_unique<Statement>(*this, found->second.get(), sql);
}

std::vector<qint64> Database::keysInOrder(const QString &table) { return m_engine->keysInOrder(table); }

qint64 Database::dataVersion() { return m_engine->changeMark(); }

static QString columnKey(const Table &table, int column)
{
    return QLatin1String(table.name) + QLatin1Char('.') + QLatin1String(table.columns[size_t(column)].name);
}

// 0 when the schema check recorded no width for the column.
int Database::width(const Table &table, int column) const { return m_widths.value(columnKey(table, column), 0); }

bool Database::isRequired(const Table &table, int column) const
{
    // Required when the schema says so or the file declares the column NOT NULL.
    return table.columns[size_t(column)].required || m_required.contains(columnKey(table, column));
}

void Database::checkSchema()
{
    // Captures the digits in a declared type such as "VARCHAR(50)", giving 50.
    static const QRegularExpression varchar(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    QHash<QString, std::vector<schema::DeclaredColumn>> declared;
    // The callback keeps each table's declared columns, so the loop below reads them without
    // asking the engine again.
    const QStringList problems = schema::tableProblems([&](const Table &t) {
        std::vector<schema::DeclaredColumn> found = m_engine->declaredColumns(t);
        declared.insert(QLatin1String(t.name), found);
        return found;
    });
    if (!problems.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::databaseTablesDiffer(displayName(), problems));
    for (const Table &t : schema::tables()) {
        const std::vector<schema::DeclaredColumn> &found = declared[QLatin1String(t.name)];
        // Columns pair by position, up to the shorter of the expected and declared lists.
        for (int pos = 0; pos < int(t.columns.size()) && pos < int(found.size()); ++pos) {
            const auto m = varchar.match(found[size_t(pos)].type);
            // Widths are kept only for text columns.
            if (t.columns[size_t(pos)].kind == Kind::Text && m.hasMatch())
                m_widths.insert(columnKey(t, pos), m.captured(1).toInt());
            if (found[size_t(pos)].notNull)
                m_required.insert(columnKey(t, pos));
        }
    }
}

} // namespace store
