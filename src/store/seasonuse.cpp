/*
 * Counts the rows that name a season exactly: plantings, all input tables summed into one figure,
 * and harvests, one COUNT query per table.
 */
#include "store/seasonuse.h"
#include "store/seasonrequests.h"
#include "store/plantingtables.h"

namespace store {

SeasonUse seasonUse(Database &db, const QString &season)
{
    const auto count = [&](const char *table) { return season::seasonRowCount(db, table, season); };
    SeasonUse use;
    use.plantings = count(planting::plantingsTable);
    for (const planting::InputTable &input : planting::inputTables)
        use.inputs += count(input.table);
    use.harvests = count(planting::harvestsTable);
    return use;
}

} // namespace store
