#pragma once
#include <QString>

namespace terral {

class LineBuffer;

// The plot map link: a small page that sends the browser to a web search for the coordinates.
namespace maplink {

constexpr const char *searchPage = "https://www.google.com/search?q=";

// The search address for the coordinates as typed. Every character other than a digit, an ASCII
// letter, "-", "+", "." or "," is percent-encoded (UTF-8), so a typed quote or "&" cannot break
// out of the address or the page.
QString searchAddress(const QString &latitude, const QString &longitude);
// Clears the buffer and writes the page's seven lines.
void compose(LineBuffer &buffer, const QString &latitude, const QString &longitude);

} // namespace maplink
} // namespace terral
