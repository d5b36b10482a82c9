#pragma once
#include "core/outputdocument.h"
#include "reports/reportkinds.h"

namespace store { class Store; }

namespace terral {

// Told where each planting's part of a report begins and ends, in step with its lines: printed
// pages that continue a planting repeat its heading. The web page has no use for it.
class PlantingMarks
{
public:
    virtual ~PlantingMarks() = default;
    virtual void plantingBegins(const QString &season, const QString &start, const QString &plot,
                                const QString &crop) = 0;
    virtual void plantingEnds() = 0;
};

// Appends the document of the report kind (nothing for a text that is no kind, compared exactly),
// then the document end line. Returns the number of plantings written.
int composeReport(store::Store &store, LineSink &buffer, const QString &kind, const ReportFilters &filters,
                  PlantingMarks *marks = nullptr);

// Whether a report of the kind written with `plantings` plantings is one that lists plantings and
// found none: the person is told so ("Nenhuma lavoura atende aos filtros"), whatever the format.
bool reportFoundNoPlanting(const QString &kind, int plantings);

enum class OpenDocument { Yes, No };

// The generation behind "Gerar Relatório" (the report page's generateWebReport): composes, saves
// "REL_HTML.HTML" in the
// working folder as it is composed, and opens it. A failure throws terral::Error before anything is
// opened and leaves the previous file as it was.
// Returns the number of plantings written.
int generateReport(store::Store &store, const QString &kind, const ReportFilters &filters,
                   OpenDocument open = OpenDocument::Yes);

} // namespace terral
