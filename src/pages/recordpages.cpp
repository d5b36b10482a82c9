/*
 * Creates ten otherwise empty record pages, each parented to `parent` and named TabSheet2 through
 * TabSheet11 in order.
 */
#include "recordpage.h"

namespace terral {

QList<RecordPage *> createRecordPages(store::Store &, QWidget *parent)
{
    QList<RecordPage *> pages;
    for (int i = 2; i <= 11; ++i) {
        auto *p = new RecordPage(parent);
        p->setObjectName(QStringLiteral("TabSheet%1").arg(i));
        pages << p;
    }
    return pages;
}

} // namespace terral
