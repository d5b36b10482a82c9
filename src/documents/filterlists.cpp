#include "documents/filterlists.h"
#include "store/store.h"
#include "store/tablecursor.h"

namespace terral {

QString filterListTable(FilterList list)
{
    switch (list) {
    case FilterList::Season:
        return QStringLiteral("TRL100");
    case FilterList::Plot:
        return QStringLiteral("TRL080");
    case FilterList::Crop:
        break;
    }
    return QStringLiteral("TRL090");
}

QStringList filterListItems(store::Store &store, FilterList list)
{
    QStringList items;
    store::TableCursor &t = store.table(filterListTable(list));
    t.first(); // a changed record is posted first, as a walk would
    const int rows = t.rowCount();
    items.reserve(rows);
    // Read by row, not walked: each step of a walk would refill the controls bound to the table.
    for (int row = 0; row < rows; ++row)
        items << t.text(row, 0);
    t.last(); // where a walk ends
    return items;
}

} // namespace terral
