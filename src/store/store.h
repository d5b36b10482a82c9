#pragma once
#include "database.h"
#include "query.h"
#include "tablecursor.h"
#include <QObject>
#include <memory>
#include <vector>

namespace store {

// The connection, one table cursor per table and the two general queries, open for the whole run.
class Store : public QObject
{
    Q_OBJECT
public:
    // Opens "TERRAL.mdb" (or the given path) and every dataset; throws store::Error.
    static std::unique_ptr<Store> open(const QString &path = QString::fromLatin1(Database::fileName));
    ~Store() override;

    Database &database() { return *m_db; }
    TableCursor &table(const QString &name);
    const std::vector<TableCursor *> &tables() const { return m_tables; }
    Query &pesg() { return *m_pesg; }  // search, exports, main rows of reports
    Query &pesg2() { return *m_pesg2; } // detail rows of reports

private:
    explicit Store(std::unique_ptr<Database> db);
    std::unique_ptr<Database> m_db;
    std::vector<TableCursor *> m_tables;
    Query *m_pesg = nullptr;
    Query *m_pesg2 = nullptr;
};

} // namespace store
