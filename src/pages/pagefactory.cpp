/*
 * Builds one page for each catalog entry, in catalog order, and finds a page's back tile through
 * the description stored under the page's object name.
 */
#include "pages/describedpage.h"
#include "pages/plotspage.h"
#include "pages/recordpage.h"
#include "pages/pagedescription.h"
#include <QAbstractButton>

namespace terral {

QAbstractButton *RecordPage::backTile() const
{
    const PageDescription *d = pageDescription(objectName());
    // A page whose object name is not in the catalog has no back tile.
    return d ? findChild<QAbstractButton *>(d->backTile) : nullptr;
}

QList<RecordPage *> createRecordPages(store::Store &store, QWidget *parent)
{
    QList<RecordPage *> pages;
    for (const PageDescription &d : pageDescriptions()) {
        // TabSheet4 gets its own class, built from that same description.
        if (d.name == QLatin1String("TabSheet4"))
            pages << new PlotsPage(store, parent);
        else
            pages << new DescribedPage(store, d, parent);
    }
    return pages;
}

} // namespace terral
