#pragma once
#include "core/outputdocument.h"
#include <QString>
#include <QStringList>

namespace terral {

// The fragments every HTML document of the program is built from.
namespace html {
// "&", "<" and ">" of a database value; line breaks stay line breaks.
QString escape(const QString &value);

void titleBlock(LineBuffer &b, const QString &title);
void tableOpening(LineBuffer &b);
void rowOpening(LineBuffer &b);
void rowClosing(LineBuffer &b);
void tableClosing(LineBuffer &b);
void endLine(LineBuffer &b);
// A cell: its opening line, the content lines as given, its closing line.
void cell(LineBuffer &b, const QStringList &content);
// "   <B><U>" + heading + "</U></B>" followed by `nbsp` "&nbsp;" lines.
void headerCell(LineBuffer &b, const QString &heading, int nbsp = 1);
// A database value (escaped) followed by `nbsp` "&nbsp;" lines.
void valueCell(LineBuffer &b, const QString &value, int nbsp = 1);
void blankCell(LineBuffer &b);
QString headerLine(const QString &heading);
} // namespace html

namespace csv {
// A value as a spreadsheet reads it: quoted when it holds ";", a quote, CR or LF, an apostrophe
// before what would otherwise run as a formula ("=", "+", "-", "@", TAB or CR first, or a
// formula sign behind leading line breaks and tabs).
QString field(const QString &value);
} // namespace csv

} // namespace terral
