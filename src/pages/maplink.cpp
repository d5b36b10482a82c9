/*
 * Turns typed coordinates into a percent-encoded search address and writes a short HTML page that
 * redirects the browser to it.
 */
#include "pages/maplink.h"
#include "core/outputdocument.h"

namespace terral::maplink {

namespace {
QString encoded(const QString &text)
{
    // The escapes use uppercase hex digits.
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // The text is walked as UTF-8 bytes, so a non-ASCII character becomes one escape per byte: "é"
    // gives "%C3%A9", a space "%20".
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        const bool kept = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-'
                       || b == '+' || b == '.' || b == ',';
        if (kept) {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}
} // namespace

QString searchAddress(const QString &latitude, const QString &longitude)
{
    // The comma joining the two parts is added unencoded.
    return QLatin1String(searchPage) + encoded(latitude) + QLatin1Char(',') + encoded(longitude);
}

void compose(LineBuffer &buffer, const QString &latitude, const QString &longitude)
{
    buffer.clear();
    buffer.append(QStringLiteral("<html>"));
    buffer.append(QStringLiteral("<head>"));
    // The refresh moves the browser on to the search after one second.
    buffer.append(QStringLiteral("<meta http-equiv=\"refresh\" content=1;url=\"") + searchAddress(latitude, longitude)
                  + QStringLiteral("\">"));
    buffer.append(QStringLiteral("</head>"));
    buffer.append(QStringLiteral("<body>"));
    buffer.append(QStringLiteral("</body>"));
    buffer.append(QStringLiteral("</html>"));
}

} // namespace terral::maplink
