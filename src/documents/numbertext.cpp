/*
 * Writes the reports' numbers with exactly two decimals in the store's locale, grouping thousands
 * only for amounts above 1000, and reads a column's value text back as a number, throwing on text
 * that is not one.
 */
#include "documents/numbertext.h"
#include "core/error.h"
#include "store/value.h"
#include <QLocale>

namespace terral::numbertext {

namespace {
QString fixed(double value, bool grouped)
{
    QLocale loc = store::valuetext::locale();
    // Grouping is switched per call on a copy of the locale, so the store's own locale is never
    // changed.
    loc.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString s = loc.toString(value, 'f', 2);
    // A value that rounds to nothing carries no sign: "-0,00" would read as a loss.
    if (s.startsWith(loc.negativeSign())) {
        // Example: -0.004 formats with a sign and only zero digits, so the sign is removed and it
        // reads as zero; -0.01 keeps it.
        bool zero = true;
        for (QChar c : s)
            if (c.isDigit() && c.digitValue() > 0) {
                zero = false;
                break;
            }
        if (zero)
            s.remove(0, loc.negativeSign().size());
    }
    return s;
}
} // namespace

QString twoDecimal(double value) { return fixed(value, false); }

QString amount(double value) { return fixed(value, value > 1000); }

double parse(const QString &valueText)
{
    const auto v = store::valuetext::parseNumber(valueText);
    // An empty or unreadable value text gives no number, and the report cannot go on without one.
    if (!v)
        throw terral::Error(QStringLiteral("'%1' is not a valid floating point value").arg(valueText));
    return *v;
}

} // namespace terral::numbertext
