#include "store/seasonuse.h"
#include "store/database.h"
#include "store/plantingtables.h"

namespace store {

SeasonUse seasonUse(Database &db, const QString &season)
{
    const auto count = [&](const char *table) {
        Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
        st.bindText(1, season);
        return st.step() ? int(st.value(0).i) : 0;
    };
    SeasonUse use;
    use.plantings = count(planting::plantingsTable);
    for (const planting::InputTable &input : planting::inputTables)
        use.inputs += count(input.table);
    use.harvests = count(planting::harvestsTable);
    return use;
}

} // namespace store
