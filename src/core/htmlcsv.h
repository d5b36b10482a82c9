#pragma once
#include "core/outputdocument.h"
#include <QString>
#include <QStringList>

namespace terral {

// The fragments every HTML document of the program is built from.
namespace html {
// "&", "<" and ">" of a database value; line breaks stay line breaks.
QString escape(const QString &value);

void titleBlock(LineSink &b, const QString &title);
void tableOpening(LineSink &b);
void rowOpening(LineSink &b);
void rowClosing(LineSink &b);
void tableClosing(LineSink &b);
void endLine(LineSink &b);
// A cell: its opening line, the content lines as given, its closing line.
void cell(LineSink &b, const QStringList &content);
// "   <B><U>" + heading + "</U></B>" followed by `nbsp` "&nbsp;" lines.
void headerCell(LineSink &b, const QString &heading, int nbsp = 1);
// A database value (escaped) followed by `nbsp` "&nbsp;" lines.
void valueCell(LineSink &b, const QString &value, int nbsp = 1);
void blankCell(LineSink &b);
QString headerLine(const QString &heading);
} // namespace html

namespace csv {
// A value as a spreadsheet reads it: quoted when it holds ";", a quote, CR or LF, an apostrophe
// before what would otherwise run as a formula ("=", "+", "-", "@", TAB or CR first, or a
// formula sign behind leading line breaks and tabs).
QString field(const QString &value);
// The same field added to the end of a line, without a copy when it needs no quotes.
void appendField(QString &line, const QString &value);
// The first `count` values as fields separated by ";" (missing ones empty) added to the line.
void appendFields(QString &line, const QStringList &values, int count);
// Whether a spreadsheet would run the value as a formula, so field() guards it.
bool runsAsFormula(const QString &value);
// A field read back: the apostrophe field() put before a formula dropped, anything else as it is.
QString unguarded(const QString &field);
} // namespace csv

} // namespace terral
