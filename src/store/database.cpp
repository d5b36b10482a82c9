#include "database.h"
#include "dialect.h"
#include "storeerror.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace store {

namespace {

QString displayPath(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

Value readValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_NULL: return Value::null();
    default:
        return Value::text(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                             sqlite3_value_bytes(v)));
    }
}

// terral_like(value, kind, pattern): LIKE on the value text.
void likeOnValueText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const char *k = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const Kind kind = k && *k ? Kind(*k) : Kind::Text;
    const QString text = valuetext::format(kind, readValue(argv[0]));
    if (text.isEmpty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])),
                                              sqlite3_value_bytes(argv[2]));
    sqlite3_result_int(ctx, dialect::like(text, pattern) ? 1 : 0);
}

} // namespace

// ---- Statement

Statement::Statement(Database &db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        db.fail(sql);
}

Statement::Statement(Database &db, sqlite3_stmt *cached, const QString &sql)
    : m_db(db), m_stmt(cached), m_sql(sql), m_owned(false)
{
}

Statement::~Statement()
{
    if (m_owned)
        sqlite3_finalize(m_stmt);
    else {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void Statement::bind(int index, const Value &v)
{
    int rc = SQLITE_OK;
    switch (v.type) {
    case Value::Null: rc = sqlite3_bind_null(m_stmt, index); break;
    case Value::Integer: rc = sqlite3_bind_int64(m_stmt, index, v.i); break;
    case Value::Real: rc = sqlite3_bind_double(m_stmt, index, v.d); break;
    case Value::Text: {
        const QByteArray u = v.s.toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        m_db.fail(m_sql);
}

void Statement::bindText(int index, const QString &text) { bind(index, Value::text(text)); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail(m_sql);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

Value Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL: return Value::null();
    default:
        return Value::text(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                             sqlite3_column_bytes(m_stmt, i)));
    }
}

// ---- Transaction

Transaction::Transaction(Database &db) : m_db(db) { m_db.exec(QStringLiteral("BEGIN IMMEDIATE")); }

Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

ReadTransaction::ReadTransaction(Database &db) : m_db(db)
{
    if (sqlite3_get_autocommit(m_db.handle())) {
        m_db.exec(QStringLiteral("BEGIN"));
        m_began = true;
    }
}

ReadTransaction::~ReadTransaction()
{
    if (m_began)
        sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

// ---- Database

Database::Database(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database()
{
    for (sqlite3_stmt *s : std::as_const(m_cache))
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

void Database::checkHeader(const QString &path)
{
    const QString shown = displayPath(path);
    QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("Não foi possível encontrar o arquivo de banco de dados \"%1\".").arg(shown));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o arquivo de banco de dados \"%1\": %2")
                        .arg(shown, f.errorString()));
    const QByteArray head = f.read(100);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        throw Error(QStringLiteral("O arquivo \"%1\" é um banco de dados do Microsoft Access (Jet). "
                                   "Converta-o para o formato SQLite 3 antes de usá-lo no TERRAL.")
                        .arg(shown));
    throw Error(QStringLiteral("O arquivo \"%1\" não é um banco de dados SQLite 3.").arg(shown));
}

std::unique_ptr<Database> Database::open(const QString &path)
{
    checkHeader(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(displayPath(path), why));
    }
    std::unique_ptr<Database> d(new Database(db, path));
    d->configure();
    d->checkSchema();
    return d;
}

std::unique_ptr<Database> Database::create(const QString &path)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(displayPath(path)));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Não foi possível criar \"%1\": %2").arg(displayPath(path), why));
    }
    std::unique_ptr<Database> d(new Database(db, path));
    d->configure();
    {
        Transaction t(*d);
        for (const QString &s : schema::createStatements())
            d->exec(s);
        t.commit();
    }
    d->checkSchema();
    return d;
}

void Database::configure()
{
    // A database received from someone else cannot run code through its schema.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, 5000);
    // Each post survives a crash or a power cut.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Reports look up every planting's rows by index: keep a farm's pages in memory (32 MB at most).
    exec(QStringLiteral("PRAGMA cache_size=-32768"));
    sqlite3_create_function_v2(m_db, dialect::likeFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               likeOnValueText, nullptr, nullptr, nullptr);
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err);
        sqlite3_free(err);
        throw Error(msg, sql);
    }
}

void Database::fail(const QString &sql) const { throw Error(QString::fromUtf8(sqlite3_errmsg(m_db)), sql); }

std::unique_ptr<Statement> Database::cached(const QString &sql)
{
    sqlite3_stmt *s = m_cache.value(sql, nullptr);
    if (!s) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr)
            != SQLITE_OK)
            fail(sql);
        m_cache.insert(sql, s);
    }
    return std::make_unique<Statement>(*this, s, sql);
}

static QString columnKey(const Table &table, int column)
{
    return QLatin1String(table.name) + QLatin1Char('.') + QLatin1String(table.columns[size_t(column)].name);
}

int Database::width(const Table &table, int column) const { return m_widths.value(columnKey(table, column), 0); }

bool Database::isRequired(const Table &table, int column) const
{
    return table.columns[size_t(column)].required || m_required.contains(columnKey(table, column));
}

void Database::checkSchema()
{
    const QString file = QFileInfo(m_path).fileName();
    static const QRegularExpression varchar(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    for (const Table &t : schema::tables()) {
        Statement info(*this, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
        int pos = 0;
        while (info.step()) {
            if (pos < int(t.columns.size())) {
                const Column &c = t.columns[size_t(pos)];
                const QString name = info.value(1).s;
                if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0)
                    throw Error(QStringLiteral("Banco de dados \"%1\": a tabela %2 deveria ter a coluna %3 na posição %4, "
                                               "mas tem %5.")
                                    .arg(file, QLatin1String(t.name), QLatin1String(c.name))
                                    .arg(pos + 1)
                                    .arg(name));
                const auto m = varchar.match(info.value(2).s);
                if (c.kind == Kind::Text && m.hasMatch())
                    m_widths.insert(columnKey(t, pos), m.captured(1).toInt());
                if (info.value(3).i != 0)
                    m_required.insert(columnKey(t, pos));
            }
            ++pos;
        }
        if (pos == 0)
            throw Error(QStringLiteral("Banco de dados \"%1\": a tabela %2 não existe.").arg(file, QLatin1String(t.name)));
        if (pos < int(t.columns.size()))
            throw Error(QStringLiteral("Banco de dados \"%1\": falta a coluna %2 na tabela %3.")
                            .arg(file, QLatin1String(t.columns[size_t(pos)].name), QLatin1String(t.name)));
    }
}

void Database::backupTo(const QString &destination)
{
    sqlite3 *dest = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(destination).constData(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close_v2(dest);
        throw Error(QStringLiteral("Não foi possível criar \"%1\": %2").arg(displayPath(destination), why));
    }
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", m_db, "main");
    int rc = SQLITE_OK;
    if (b) {
        do {
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close_v2(dest);
    if (!b || rc != SQLITE_DONE)
        throw Error(QStringLiteral("A cópia para \"%1\" falhou: %2").arg(displayPath(destination), why));
}

QStringList Database::verify(const QString &path)
{
    QStringList problems;
    try {
        checkHeader(path);
    } catch (const Error &e) {
        return {e.message()};
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problems << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return problems;
    }
    Database d(db, path);
    try {
        Statement check(d, QStringLiteral("PRAGMA integrity_check"));
        while (check.step()) {
            const QString line = check.value(0).s;
            if (line != QLatin1String("ok"))
                problems << QStringLiteral("Integridade: %1").arg(line);
        }
        for (const Table &t : schema::tables()) {
            Statement info(d, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
            QStringList found;
            while (info.step())
                found << info.value(1).s.toUpper();
            if (found.isEmpty()) {
                problems << QStringLiteral("A tabela %1 não existe.").arg(QLatin1String(t.name));
                continue;
            }
            for (size_t i = 0; i < t.columns.size(); ++i) {
                const QString want = QLatin1String(t.columns[i].name);
                if (int(i) >= found.size())
                    problems << QStringLiteral("Tabela %1: falta a coluna %2 (posição %3).").arg(QLatin1String(t.name), want).arg(i + 1);
                else if (found[int(i)] != want)
                    problems << QStringLiteral("Tabela %1: na posição %2 deveria estar a coluna %3, mas está %4.")
                                    .arg(QLatin1String(t.name)).arg(i + 1).arg(want, found[int(i)]);
            }
        }
    } catch (const Error &e) {
        problems << e.message();
    }
    return problems;
}

} // namespace store
