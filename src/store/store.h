#pragma once
#include "store/database.h"
#include "store/query.h"
#include "store/tablecursor.h"
#include <QObject>
#include <QSet>
#include <memory>
#include <vector>

namespace store {

// The connection, one table cursor per table and the two general queries, open for the whole run.
class Store : public QObject
{
    Q_OBJECT
public:
    // Opens "TERRAL.mdb" (or the given path) and every dataset; throws terral::Error.
    static std::unique_ptr<Store> open(const QString &path = QString::fromLatin1(Database::fileName));
    // The connection and the two queries only, for a program that runs statements: a table
    // cursor is opened when first asked for. Throws terral::Error.
    static std::unique_ptr<Store> openForQueries(const QString &path = QString::fromLatin1(Database::fileName));
    // The same on a file or a server (Database::choose).
    static std::unique_ptr<Store> open(const Location &location);
    static std::unique_ptr<Store> openForQueries(const Location &location);
    ~Store() override;

    Database &database() { return *m_db; }
    // Opens the cursor first when it is not open yet.
    TableCursor &table(const QString &name);
    const std::vector<TableCursor *> &tables() const { return m_tables; }
    // Search, exports and the main rows of reports.
    Query &searchQuery() { return *m_searchQuery; } // ADOQuery_PESG
    // The detail rows of reports.
    Query &detailQuery() { return *m_detailQuery; } // ADOQuery_PESG2

    // Shows what other people committed since the last look: every open cursor in Browse reads its
    // rows again, its current record kept; one in Edit or Insert keeps the typed values and reads
    // again once they are posted or cancelled. Then othersChanged() tells the views that read
    // through queries. False when nothing changed. Throws terral::Error when the database fails.
    bool takeOthersChanges();

signals:
    void othersChanged();

private:
    explicit Store(std::unique_ptr<Database> db);
    static std::unique_ptr<Store> make(std::unique_ptr<Database> db);
    static std::unique_ptr<Store> openAll(std::unique_ptr<Database> db);
    std::unique_ptr<Database> m_db;
    std::vector<TableCursor *> m_tables;
    Query *m_searchQuery = nullptr;
    Query *m_detailQuery = nullptr;
    qint64 m_seenMark = -1;
    QSet<TableCursor *> m_stale; // in Edit or Insert when others changed the data
};

} // namespace store
