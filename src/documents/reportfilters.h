#pragma once
#include <QString>

namespace terral {

// The four filter texts of the report page; an empty text is a filter not applied.
struct ReportFilters {
    QString season;   // Combo_Safra_rel
    QString plot;     // Combo_Talhao_rel
    QString crop;     // Combo_Cultura_rel
    QString supplier; // Edit2
};

} // namespace terral
