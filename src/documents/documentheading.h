#pragma once
#include "documents/reportfilters.h"
#include <QDate>
#include <QString>

namespace store { class Store; }

namespace terral {

// What stands above a document's table: the farm, the filters and the day it was made.
struct DocumentHeading {
    QString farm;  // NOMEMP of the property record
    QString town;  // CIDEND and SIGUFS, "Rio Verde - GO"
    ReportFilters filters;
    QDate date;
};

// The property's first record, the filters and today's date from the installed clock.
DocumentHeading readHeading(store::Store &store, const ReportFilters &filters);

// "Safra: 2021/22 · Talhão: todos · Cultura: todas".
QString filterText(const ReportFilters &filters);

} // namespace terral
