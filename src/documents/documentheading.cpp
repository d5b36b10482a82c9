#include "documents/documentheading.h"
#include "core/services.h"
#include "store/database.h"
#include "store/store.h"

namespace terral {

DocumentHeading readHeading(store::Store &store, const ReportFilters &filters)
{
    DocumentHeading h{QString(), QString(), filters, services().clock->today()};
    store::Statement st(store.database(), QStringLiteral("SELECT NOMEMP, CIDEND, SIGUFS FROM EMP001 ORDER BY rowid "
                                                         "LIMIT 1"));
    if (st.step()) {
        const auto text = [&](int i) {
            return store::valuetext::format(store::Kind::Text, st.value(i)).trimmed();
        };
        h.farm = text(0);
        const QString town = text(1), state = text(2);
        h.town = town.isEmpty() || state.isEmpty() ? town + state : town + QStringLiteral(" - ") + state;
    }
    return h;
}

QString filterText(const ReportFilters &f)
{
    const auto shown = [](const QString &text, const char *all) {
        return text.isEmpty() ? QString::fromUtf8(all) : text;
    };
    return QStringLiteral("Safra: %1 · Talhão: %2 · Cultura: %3")
        .arg(shown(f.season, "todas"), shown(f.plot, "todos"), shown(f.crop, "todas"));
}

} // namespace terral
