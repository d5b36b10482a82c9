#pragma once
#include "core/outputdocument.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"

namespace store { class Store; }

// The report composers: each appends its document's lines (without the document end line) to a
// buffer, reading the plantings through the store's general query and the detail rows through
// its second query. A number text that does not convert, or a database error, throws terral::Error.
// `marks`, when given, is told where each planting begins and ends.
namespace terral {

// "Planejamento da Safra" and "Resultado da Safra": the inputs of each planting with their costs
// against the estimated sale; the result variant leaves out what is only planned and adds the harvest.
class HarvestReport
{
public:
    enum Variant { Plan, Result };
    HarvestReport(store::Store &store, Variant variant);
    void compose(LineSink &b, const ReportFilters &filters, PlantingMarks *marks = nullptr);

private:
    store::Store &m_store;
    Variant m_variant;
};

// "Resultado da Lavoura": expected against realised result per planting.
class FieldResultReport
{
public:
    explicit FieldResultReport(store::Store &store);
    void compose(LineSink &b, const ReportFilters &filters, PlantingMarks *marks = nullptr);

private:
    store::Store &m_store;
};

// The four supply requests: the planned items of one input table, by supplier.
class SupplyRequestReport
{
public:
    enum Supply { Seeds, Fertilisers, Pesticides, Diesel };
    SupplyRequestReport(store::Store &store, Supply supply);
    void compose(LineSink &b, const ReportFilters &filters);

private:
    store::Store &m_store;
    Supply m_supply;
};

} // namespace terral
