#pragma once
#include <QStringList>

namespace store { class Store; }

namespace terral {

// The filters whose items come from a table: season, plot and crop.
enum class FilterList { Season, Plot, Crop };

// The table a filter list is filled from (TRL100, TRL080, TRL090).
QString filterListTable(FilterList list);

// The items of a filter list: the first column's value text of every row of its table, in the
// table's order, neither sorted nor made distinct. Read through the shared table cursor, which
// is left on its last row. Throws terral::Error when the table cannot be read.
QStringList filterListItems(store::Store &store, FilterList list);

} // namespace terral
