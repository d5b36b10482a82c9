/*
 * Builds the heading shown above a document's table from the first property record, the report
 * filters and the installed clock's date, and writes the filters as one line.
 */
#include "documents/documentheading.h"
#include "core/services.h"
#include "store/seasonrequests.h"
#include "store/store.h"

namespace terral {

DocumentHeading readHeading(store::Store &store, const ReportFilters &filters)
{
    // Farm and town start empty, so without a property record the heading still carries the
    // filters and the date.
    DocumentHeading h{QString(), QString(), filters, services().clock->today()};
    if (const auto row = store::season::firstProperty(store.database())) {
        const auto text = [](const store::Value &v) { return store::valuetext::format(store::Kind::Text, v).trimmed(); };
        h.farm = text(row->name);
        const QString town = text(row->town), state = text(row->state);
        // Both parts give "Rio Verde - GO"; with one empty the other stands alone with no dash,
        // and with both empty the town is empty.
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
