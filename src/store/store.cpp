/*
 * Builds and owns the connection, one TableCursor per schema table and the two general queries,
 * and carries other connections' changes into the cursors. Every store is built by make, which
 * creates the cursors unopened and ties each cursor's stateChanged to a queued refresh. openAll
 * then opens every cursor and both queries, while openForQueries leaves each cursor to table(),
 * which opens it on first request. takeOthersChanges compares the database's data version with the
 * one last seen: cursors in Browse refresh at once, and the rest go into m_stale and refresh from
 * the queued handler once they are back in Browse.
 */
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
    // The constructor is private, so the store is built with new inside this static member rather
    // than with std::make_unique.
    std::unique_ptr<Store> s(new Store(std::move(db)));
    for (const Table &t : schema::tables())
        s->m_tables.push_back(new TableCursor(*s->m_db, t));
    s->m_searchQuery = new Query(*s->m_db);
    s->m_searchQuery->setObjectName(QStringLiteral("ADOQuery_PESG"));
    s->m_detailQuery = new Query(*s->m_db);
    s->m_detailQuery->setObjectName(QStringLiteral("ADOQuery_PESG2"));
    for (Query *q : {s->m_searchQuery, s->m_detailQuery})
        q->setSql({QStringLiteral("select * from TRL080")});
    Store *store = s.get();
    for (TableCursor *c : s->m_tables)
        QObject::connect(c, &TableCursor::stateChanged, store, [store, c] {
            // Reacts only when a stale cursor has just come back to Browse; a change into Edit or
            // Insert passes by.
            if (c->state() != TableCursor::Browse || !store->m_stale.contains(c))
                return;
            // After the post or cancel has finished telling its views.
            QMetaObject::invokeMethod(
                c,
                [store, c] {
                    // remove() returns false when the cursor is no longer stale, for instance when
                    // takeOthersChanges refreshed it before this queued call ran, so no cursor is
                    // refreshed twice.
                    if (c->state() != TableCursor::Browse || !store->m_stale.remove(c))
                        return;
                    try {
                        c->refresh();
                    } catch (const terral::Error &) {
                        store->m_stale.insert(c); // the next look tries again
                    }
                },
                Qt::QueuedConnection);
        });
    // Starting from the current version means the first takeOthersChanges reports only what was
    // committed after the store was built.
    s->m_seenMark = s->m_db->dataVersion();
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

bool Store::takeOthersChanges()
{
    const qint64 mark = m_db->dataVersion();
    if (mark == m_seenMark)
        return false;
    for (TableCursor *c : m_tables) {
        if (!c->isOpen())
            continue;
        // Refreshing now would post or cancel the typed values, so the cursor waits; the queued
        // handler set up in make refreshes it after its post or cancel.
        if (c->state() != TableCursor::Browse) {
            m_stale.insert(c);
            continue;
        }
        m_stale.remove(c);
        c->refresh();
    }
    // Only now: a read that failed on the way is tried again at the next look.
    m_seenMark = mark;
    emit othersChanged();
    return true;
}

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
