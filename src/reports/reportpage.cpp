#include "reportpage.h"
#include "store.h"

namespace terral {

ReportPage::ReportPage(store::Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("TabSheet13"));
}

void ReportPage::enter() {}

} // namespace terral
