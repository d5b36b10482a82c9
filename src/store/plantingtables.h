#pragma once
#include <QString>
#include <QStringList>
#include <array>

// The tables that hang on a planting and the situations an input goes through: written down once,
// for the season figures, the season copy and the season's use.
namespace store::planting {

constexpr const char *plantingsTable = "TRL140";
constexpr const char *harvestsTable = "TRL200";
constexpr const char *seasonsTable = "TRL100";
constexpr const char *plotsTable = "TRL080";

// The four input plans, with the column that holds each one's cost and the situation of an input
// used up.
struct InputTable {
    const char *table;
    const char *costColumn;
    const char *doneSituation;
};
constexpr std::array<InputTable, 4> inputTables{{{"TRL150", "CUSSEM", "Plantado"},
                                                 {"TRL160", "CUSFER", "Aplicado"},
                                                 {"TRL170", "CUSFER", "Aplicado"},
                                                 {"TRL180", "CUSDIE", "Utilizado"}}};

// The situations (SITPLA) an input row can be in.
namespace situation {
extern const QString planned;   // "Planejado"
extern const QString requested; // "Solicitado"
extern const QString received;  // "Recebido"
extern const QString planted;   // "Plantado"
extern const QString applied;   // "Aplicado"
extern const QString used;      // "Utilizado"
extern const QString cancelled; // "Cancelado"
} // namespace situation

// The situations a row of the input table can take, in the order its page lists them; empty for
// any other table.
QStringList situationsOf(const QString &table);

} // namespace store::planting
