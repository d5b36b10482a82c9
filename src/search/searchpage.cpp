#include "searchpage.h"
#include "store.h"

namespace terral {

SearchPage::SearchPage(store::Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("TabSheet12"));
}

void SearchPage::enter(const QString &context) { m_context = context; }

} // namespace terral
