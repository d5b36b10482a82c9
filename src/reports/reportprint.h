#pragma once
#include "core/outputdocument.h"
#include "reports/printframe.h"
#include "reports/reportframe.h"
#include <functional>

class QPainter;

namespace store { class Store; }

namespace terral {

constexpr const char *reportPdfFile = "REL_RELATORIO.PDF";

// The frame of a report's printed pages: its kind, the farm and town of the property record, the
// filters it applies and today's date from the installed clock.
print::PageHeading reportHeading(store::Store &store, const QString &kind, const ReportFilters &filters);

// Lays a composed report (the lines of its web page) out on pages the size of `page`, each with
// the frame, and paints them with `painter`; `nextPage` starts a new page on the painter's device.
// Tables get columns as wide as their widest texts when the page has room, else texts wrap in
// their cells (long words too) and, as a last resort, the table's type shrinks: nothing runs off
// the page. One row is read at a time, twice: once to count the pages, once to paint them.
// Returns the number of pages.
int paintReport(const LineBuffer &buffer, const print::PageHeading &heading, QPainter &painter, const QRectF &page,
                const std::function<void()> &nextPage);

// "Gerar PDF": composes the report as "Gerar Relatório" does, saves it as REL_RELATORIO.PDF (A4)
// in the working folder and opens it. A failure throws terral::Error; an earlier file stays.
// The pages are laid out from the whole document, so it is kept in memory while they are.
void generateReportPdf(store::Store &store, const QString &kind, const ReportFilters &filters,
                       OpenDocument open = OpenDocument::Yes);

} // namespace terral
