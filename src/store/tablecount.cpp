/*
 * Counts a table's rows with one COUNT(*) query on the given database.
 */
#include "store/tablecount.h"
#include "store/database.h"

namespace store {

qint64 rowCount(Database &db, const Table &table)
{
    Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table.name)));
    st.step();
    return st.value(0).i;
}

} // namespace store
