#pragma once
#include "store/schema.h"
#include "core/error.h"
#include "store/value.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

namespace store {

class Database;
class Engine;
class EngineStatement;
class RowSet;

// A prepared statement. Errors carry the statement's text.
class Statement
{
public:
    Statement(Database &db, const QString &sql);
    Statement(Database &db, EngineStatement *cached, const QString &sql); // borrowed from the cache
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const Value &v); // 1-based
    void bindText(int index, const QString &text);
    void bindKey(int index, qint64 key);
    bool step();                          // true while a row is ready
    // Runs an INSERT; the key of the row it added.
    qint64 insert();
    // Ready to run again with new bindings.
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    Value value(int i) const;
    bool isNull(int i) const;
    // A column holding a row key.
    qint64 key(int i) const;
    // The value's text as a person reads it, into a reused string.
    void valueText(QString &into, int column, Kind kind) const;
    // Every remaining row into `rows` (see EngineStatement::readRows); throws on failure.
    void readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first);
    // Before the first step: the rows are read once, however many (see EngineStatement).
    void readInPieces();
    const QString &sql() const { return m_sql; }

private:
    Database &m_db;
    std::unique_ptr<EngineStatement> m_owned;
    EngineStatement *m_stmt = nullptr;
    QString m_sql;
};

// One transaction; rolled back unless committed.
class Transaction
{
public:
    // A writer checks each record as it changes it. A serializable one may also decide from rows it
    // read (a key not there yet): the server refuses it at the latest at commit (Code::Conflict)
    // when a concurrent transaction made that decision wrong; runSerializable runs it again.
    enum class Kind { Write, Serializable };
    explicit Transaction(Database &db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// Runs `work`, which opens a serializable Transaction and commits it, again from the start when a
// concurrent transaction made it conflict; after a few attempts the conflict is thrown.
void runSerializable(const std::function<void()> &work);

// A read transaction for a run of queries that must see the same data; does nothing
// when a transaction is already open.
class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Database &m_db;
    bool m_began = false;
};

// Where the data lives: a file, or a database on a PostgreSQL server named by a libpq connection
// string or URI.
struct Location {
    QString file;
    QString connection;
    QString password; // typed in a login dialog; never read from a file or the command line
    QString user;     // typed beside the password; else the connection's own
    bool isServer() const { return !connection.isEmpty(); }
};

// The connection to "TERRAL.mdb" (an SQLite 3 file) or to a cooperative's server, through the
// engine seam (store/engine.h).
class Database
{
public:
    static constexpr const char *fileName = "TERRAL.mdb";

    // How long a statement waits, in short steps, for another program to let go of the file
    // before it gives up with the busy message.
    static constexpr int busyWaitMs = 1000;

    // Opens an existing regular file, never creating it, and checks every table and column
    // before anything in the file may change. A file or folder that cannot be written opens
    // read-only: it browses, and every change is refused with the read-only message.
    static std::unique_ptr<Database> open(const QString &path = QString::fromLatin1(fileName));
    // Creates an empty database; refuses an existing file.
    static std::unique_ptr<Database> create(const QString &path);
    // Connects to a server database and checks, before anything may change, that its tables are
    // the program's and that it holds nothing of another's (triggers, rules, views, policies).
    // The password comes from libpq's password file, or from `password` (a login dialog); a
    // connection string that carries one is refused, as is a connection to another computer
    // without TLS unless the string says sslmode=disable.
    // A server that asks for a password no password file gave is a PasswordNeeded error; `user`
    // (typed beside the password) stands for the connection's own. A replica, a database the
    // server opens read-only, or a user of the reader group opens read-only, saying why.
    static std::unique_ptr<Database> connect(const QString &connection, const QString &password = QString(),
                                             const QString &user = QString());
    // Creates the tables and indexes in an empty server database; refuses one that has tables.
    // `fill` runs in the same transaction: when it throws, the database is left empty.
    static std::unique_ptr<Database> createOnServer(const QString &connection, const QString &password = QString(),
                                                    const std::function<void(Database &)> &fill = {});
    static std::unique_ptr<Database> open(const Location &location);
    // The setting of the folder's "TERRAL.ini" ([banco] conexao=...), empty without one.
    static QString configuredConnection(const QString &folder);
    // The option given (--banco), else the folder's TERRAL.ini, else the folder's "TERRAL.mdb".
    static Location choose(const QString &option, const QString &folder);
    ~Database();

    // The file's path; for a server, what displayName() says.
    const QString &path() const { return m_path; }
    bool isServer() const { return m_server; }
    // Where this connection leads: another connection (a worker thread's) opens the same.
    Location location() const;
    // What a person reads for the open database: the file's full path, or "host/database".
    QString displayName() const;
    bool isReadOnly() const { return m_readOnly; }
    // Why a server database is read-only, in a few words for the window's title; empty otherwise.
    const QString &readOnlyNote() const { return m_readOnlyNote; }
    // The program's groups that creating the tables found missing and could not create
    // (cluster-wide roles need CREATEROLE).
    const QStringList &groupsMissing() const { return m_groupsMissing; }
    // The file's first 100 bytes, once it is known to be a regular SQLite 3 file; opens nothing
    // that could block. Throws a NotOurs error naming what the file is instead.
    static QByteArray checkHeader(const QString &path);
    // Checks a server database without changing it: the server's version and encoding, every
    // table and column, the row keys, objects that are not the program's. One line each; empty
    // when sound. Throws when the server cannot be reached or refuses the connection.
    static QStringList inspectServer(const QString &connection, QString *shown = nullptr);
    // Whether the program may write the file and create its journal beside it.
    static bool isWritablePlace(const QString &path);
    // The file a name leads to, links and ".." resolved: where SQLite reads and keeps its journal.
    static QString resolvedPath(const QString &path);
    // What a rollback journal beside a file with this header is: nothing to play back, the file's
    // own (an interrupted transaction, applied on the next open), or another copy's.
    enum class JournalVerdict { Nothing, Own, Stray, Unreadable };
    static JournalVerdict judgeJournal(const QString &journalPath, const QByteArray &header);
    // The error for the engine's last failure on this connection, in the user's words.
    terral::Error lastError(const QString &sql) const;
    // Throws the read-only message when the file cannot be written.
    void checkWritable() const;
    void exec(const QString &sql);
    // Adds the indexes the search's orders use that the file or database lacks (one made by an
    // earlier version, or another program); how many were added. Nothing else is changed.
    int addOrderIndexes();
    // The page cache for the program's work, or a small one while every table is counted at start.
    void setWorkingCache(bool working);
    // The column that names a row for good (the row key): statements that must give the same order
    // on every engine break ties by it. Every engine calls it rowid; a server engine adds it, and
    // its connection reads "rowid" in the store's statements as its own key column.
    static QString keyColumn() { return QStringLiteral("rowid"); }
    // A statement prepared once per connection, reset and unbound.
    std::unique_ptr<Statement> cached(const QString &sql);
    // The change mark: it moves when another connection commits, never for this one's own
    // writes. Inside a ReadTransaction it also starts the snapshot the later reads see.
    qint64 dataVersion();
    // The keys of a table's rows, ascending; inside a ReadTransaction for a count that holds.
    std::vector<qint64> keysInOrder(const QString &table);
    // The expression that reads a row's version (see Engine::rowVersion); empty without versions.
    QString rowVersion() const;
    // Rows the last INSERT, UPDATE or DELETE changed; the key the last INSERT gave its row.
    qint64 changedRows() const;
    qint64 lastInsertKey() const;
    bool inTransaction() const;
    // Ends a transaction where nothing may be thrown.
    void endQuietly(bool commit);
    // Declared width of a text column (VARCHAR(n)); 0 where the file declares none.
    int width(const Table &table, int column) const;
    // A column the file declares NOT NULL: a post must give it a value.
    bool isRequired(const Table &table, int column) const;
    [[noreturn]] void fail(const QString &sql) const;

private:
    friend class Statement;
    friend class ServerUsers;
    friend class RowStream;
    Database(std::unique_ptr<Engine> engine, QString path);
    Engine &engine() const { return *m_engine; }
    void checkServerSchema();
    void grantGroups();
    QStringList serverProblems();
    QStringList serverForeignObjects();
    void configure();
    void checkSchema();
    void createOrderIndexes();
    void checkForeignObjects();
    void useRollbackJournal();
    void checkCompanions(const QString &file, const QByteArray &header) const;
    QByteArray readHeader() const;
    // Another connection, of any process, is writing the file now.
    bool writerHoldsFile() const;

    std::unique_ptr<Engine> m_engine;
    QString m_path;
    bool m_readOnly = false;
    bool m_server = false;
    QString m_host, m_databaseName; // a server's, as a person reads them
    QString m_connection, m_password, m_user;
    QString m_readOnlyMessage, m_readOnlyNote; // a server's
    QStringList m_groupsMissing;
    int m_otherNames = 0; // hard links to the file besides the name it was opened by
    std::unordered_map<QString, std::unique_ptr<EngineStatement>> m_cache;
    QHash<QString, int> m_widths; // "TABLE.COLUMN"
    QSet<QString> m_required;     // "TABLE.COLUMN"
};

} // namespace store
