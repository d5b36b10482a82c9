#include "reports/reportframe.h"
#include "core/htmlcsv.h"
#include "reports/reportcomposers.h"
#include "store/store.h"

namespace terral {

void composeReport(store::Store &store, LineSink &buffer, const QString &kind, const ReportFilters &filters,
                   PlantingMarks *marks)
{
    // Every query of the report sees the same data; SQLite takes its locks once.
    store::ReadTransaction snapshot(store.database());
    using namespace reportkind;
    if (kind == seasonPlan)
        HarvestReport(store, HarvestReport::Plan).compose(buffer, filters, marks);
    else if (kind == seasonResult)
        HarvestReport(store, HarvestReport::Result).compose(buffer, filters, marks);
    else if (kind == fieldResult)
        FieldResultReport(store).compose(buffer, filters, marks);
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

void generateReport(store::Store &store, const QString &kind, const ReportFilters &filters, OpenDocument open)
{
    const QString file = QString::fromLatin1(document::html);
    DocumentStream out(file);
    composeReport(store, out, kind, filters);
    out.commit();
    if (open == OpenDocument::Yes)
        document::open(file);
}

} // namespace terral
