/*
 * Connects report kinds to their composers. composeReport runs every query inside one read
 * transaction, picks the composer by exact kind name, counts plantings through a wrapper around
 * the caller's marks, and ends the document. generateReport streams that output into the web
 * report file, commits it and opens it when asked. reportFoundNoPlanting uses the kind and the
 * count to decide whether the person is told nothing was found.
 */
#include "reports/reportframe.h"
#include "core/htmlcsv.h"
#include "reports/reportcomposers.h"
#include "store/store.h"

namespace terral {

namespace {
// Counts the plantings on their way to the marks the caller gave, if any.
class CountedMarks : public PlantingMarks
{
public:
    explicit CountedMarks(PlantingMarks *next) : m_next(next) {}
    void plantingBegins(const QString &season, const QString &start, const QString &plot, const QString &crop) override
    {
        // Counts every begin, whether or not there is a next receiver to forward it to.
        ++plantings;
        if (m_next)
            m_next->plantingBegins(season, start, plot, crop);
    }
    void plantingEnds() override
    {
        if (m_next)
            m_next->plantingEnds();
    }
    int plantings = 0;

private:
    PlantingMarks *m_next;
};
} // namespace

// Example: "Resultado da Safra" with 0 plantings gives true. A supply request with 0, or a text
// that names no kind, gives false.
bool reportFoundNoPlanting(const QString &kind, int plantings)
{
    const ReportKind *k = findReportKind(kind);
    // The supply requests list inputs per supplier, not plantings.
    return k && !k->usesSupplier && plantings == 0;
}

int composeReport(store::Store &store, LineSink &buffer, const QString &kind, const ReportFilters &filters,
                  PlantingMarks *next)
{
    // The supply requests are not given marks, so they always return a count of 0.
    CountedMarks counted(next);
    PlantingMarks *marks = &counted;
    // Every query of the report sees the same data; SQLite takes its locks once.
    store::ReadTransaction snapshot(store.database());
    using namespace reportkind;
    // A kind text that matches no name falls through every branch: only the end line is written,
    // and 0 is returned.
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
    return counted.plantings;
}

int generateReport(store::Store &store, const QString &kind, const ReportFilters &filters, OpenDocument open)
{
    const QString file = QString::fromLatin1(document::html);
    DocumentStream out(file);
    const int plantings = composeReport(store, out, kind, filters);
    // Commit is reached only when composing returned without throwing, and the file is opened only
    // after the commit.
    out.commit();
    if (open == OpenDocument::Yes)
        document::open(file);
    return plantings;
}

} // namespace terral
