#pragma once
#include "core/outputdocument.h"
#include "documents/printframe.h"
#include "reports/reportframe.h"
#include <functional>

class QPainter;

namespace store { class Store; }

namespace terral {

constexpr const char *reportPdfFile = "REL_RELATORIO.PDF";

// The frame of a report's printed pages: its kind, the farm and town of the property record, the
// filters it applies and today's date from the installed clock.
print::PageHeading reportHeading(store::Store &store, const QString &kind, const ReportFilters &filters);

// Composes the report kind as "Gerar Relatório" does and lays it out on pages the size of `page`,
// each with the frame, painting them with `painter`; `nextPage` starts a new page on the painter's
// device. Tables get columns as wide as their widest texts when the page has room, else texts wrap
// in their cells (long words too) and, as a last resort, the table's type shrinks: nothing runs off
// the page. A page that continues a planting starts with the planting's heading and
// "(continuação)". The report is composed once into a temporary file of the pieces the layout
// needs and read back from it a piece at a time (for the widths, the page count, the painting), so
// memory stays the same however long the report; every page comes from the one composition.
// Returns the number of pages. A failure throws terral::Error.
int paintReport(store::Store &store, const QString &kind, const ReportFilters &filters,
                const print::PageHeading &heading, QPainter &painter, const QRectF &page,
                const std::function<void()> &nextPage);

// Told how a long document gets on, from the thread that lays it out: while it is composed and
// paged, `pages` is 0; then `page` of `pages` is about to be painted. Answering false stops the
// work there.
struct LayoutProgress {
    std::function<bool(int page, int pages)> carryOn;
};

// "Gerar PDF": composes the report as "Gerar Relatório" does, saves it as REL_RELATORIO.PDF (A4)
// in the working folder and opens it. A failure throws terral::Error; an earlier file stays, and a
// report refused while it is composed touches no file. Returns false, with no file replaced and
// nothing opened, when `progress` stopped it. `plantings`, when given, gets the number of plantings
// the report lists.
bool generateReportPdf(store::Store &store, const QString &kind, const ReportFilters &filters,
                       OpenDocument open = OpenDocument::Yes, const LayoutProgress *progress = nullptr,
                       int *plantings = nullptr);

} // namespace terral
