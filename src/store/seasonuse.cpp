#include "store/seasonuse.h"
#include "store/database.h"

namespace store {

SeasonUse seasonUse(Database &db, const QString &season)
{
    const auto count = [&](const char *table) {
        Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
        st.bindText(1, season);
        return st.step() ? int(st.value(0).i) : 0;
    };
    SeasonUse use;
    use.plantings = count("TRL140");
    for (const char *table : {"TRL150", "TRL160", "TRL170", "TRL180"})
        use.inputs += count(table);
    use.harvests = count("TRL200");
    return use;
}

} // namespace store
