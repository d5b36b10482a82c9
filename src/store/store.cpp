#include "store/store.h"
#include "core/error.h"

namespace store {

Store::Store(std::unique_ptr<Database> db) : m_db(std::move(db)) {}

Store::~Store()
{
    // Cursors and queries refer to the connection: they go first.
    qDeleteAll(m_tables);
    m_tables.clear();
    delete m_searchQuery;
    delete m_detailQuery;
}

std::unique_ptr<Store> Store::make(std::unique_ptr<Database> db)
{
    std::unique_ptr<Store> s(new Store(std::move(db)));
    for (const Table &t : schema::tables())
        s->m_tables.push_back(new TableCursor(*s->m_db, t));
    s->m_searchQuery = new Query(*s->m_db);
    s->m_searchQuery->setObjectName(QStringLiteral("ADOQuery_PESG"));
    s->m_detailQuery = new Query(*s->m_db);
    s->m_detailQuery->setObjectName(QStringLiteral("ADOQuery_PESG2"));
    for (Query *q : {s->m_searchQuery, s->m_detailQuery})
        q->setSql({QStringLiteral("select * from TRL080")});
    return s;
}

std::unique_ptr<Store> Store::open(const QString &path) { return openAll(Database::open(path)); }

std::unique_ptr<Store> Store::open(const Location &location) { return openAll(Database::open(location)); }

std::unique_ptr<Store> Store::openForQueries(const Location &location) { return make(Database::open(location)); }

std::unique_ptr<Store> Store::openAll(std::unique_ptr<Database> db)
{
    std::unique_ptr<Store> s = make(std::move(db));
    s->m_db->setWorkingCache(false);
    for (TableCursor *c : s->m_tables)
        c->open();
    s->m_db->setWorkingCache(true);
    for (Query *q : {s->m_searchQuery, s->m_detailQuery})
        q->open(Query::Reading::OnDemand);
    return s;
}

std::unique_ptr<Store> Store::openForQueries(const QString &path) { return make(Database::open(path)); }

TableCursor &Store::table(const QString &name)
{
    for (TableCursor *c : m_tables)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0) {
            if (!c->isOpen())
                c->open();
            return *c;
        }
    throw terral::Error(QStringLiteral("Table '%1' not found").arg(name));
}

} // namespace store
