#include "reportframe.h"
#include "reportcomposers.h"
#include "store.h"
#include <sqlite3.h>

namespace terral {

namespace {
// One read transaction for the whole report: every query sees the same data, and SQLite takes
// its locks once rather than once for each of the thousands of detail queries.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(store::Database &db) : m_db(db)
    {
        if (sqlite3_get_autocommit(m_db.handle())) {
            m_db.exec(QStringLiteral("BEGIN"));
            m_began = true;
        }
    }
    ~ReadSnapshot()
    {
        if (m_began)
            sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    store::Database &m_db;
    bool m_began = false;
};
} // namespace

void composeReport(store::Store &store, LineBuffer &buffer, const QString &kind, const ReportFilters &filters)
{
    buffer.clear();
    ReadSnapshot snapshot(store.database());
    using namespace reportkind;
    if (kind == seasonPlan)
        HarvestReport(store, HarvestReport::Plan).compose(buffer, filters);
    else if (kind == seasonResult)
        HarvestReport(store, HarvestReport::Result).compose(buffer, filters);
    else if (kind == fieldResult)
        FieldResultReport(store).compose(buffer, filters);
    else if (kind == seedRequest)
        SupplyRequestReport(store, SupplyRequestReport::Seeds).compose(buffer, filters);
    else if (kind == fertiliserRequest)
        SupplyRequestReport(store, SupplyRequestReport::Fertilisers).compose(buffer, filters);
    else if (kind == pesticideRequest)
        SupplyRequestReport(store, SupplyRequestReport::Pesticides).compose(buffer, filters);
    else if (kind == dieselRequest)
        SupplyRequestReport(store, SupplyRequestReport::Diesel).compose(buffer, filters);
    html::endLine(buffer);
}

void generateReport(store::Store &store, LineBuffer &buffer, const QString &kind, const ReportFilters &filters,
                    OpenDocument open)
{
    composeReport(store, buffer, kind, filters);
    const QString file = QString::fromLatin1(document::html);
    document::save(buffer, file);
    if (open == OpenDocument::Yes)
        document::open(file);
}

} // namespace terral
