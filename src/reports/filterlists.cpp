/*
 * Maps each filter list to its table and returns column 0 of every row of that table, in the
 * cursor's order, as the list's items.
 */
#include "reports/filterlists.h"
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
        // Crop breaks out to TRL090, which is also what any value outside the enum gets.
        break;
    }
    return QStringLiteral("TRL090");
}

QStringList filterListItems(store::Store &store, FilterList list)
{
    QStringList items;
    store::TableCursor &t = store.table(filterListTable(list));
    for (t.first(); !t.eof(); t.next())
        items << t.text(0);
    return items;
}

} // namespace terral
