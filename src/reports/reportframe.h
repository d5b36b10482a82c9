#pragma once
#include "core/outputdocument.h"
#include "reports/reportkinds.h"

namespace store { class Store; }

namespace terral {

// Clears the buffer and appends the document of the report kind (nothing for a text that is no
// kind, compared exactly), then the document end line.
void composeReport(store::Store &store, LineBuffer &buffer, const QString &kind, const ReportFilters &filters);

enum class OpenDocument { Yes, No };

// The generation behind "Gerar Relatório" (Panel29Click): composes, saves "REL_HTML.HTML" in the
// working folder and opens it. A failure throws terral::Error before anything is saved or opened,
// so the previous file stays as it was.
void generateReport(store::Store &store, LineBuffer &buffer, const QString &kind, const ReportFilters &filters,
                    OpenDocument open = OpenDocument::Yes);

} // namespace terral
