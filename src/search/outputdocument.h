#pragma once
#include <QString>
#include <QStringList>

namespace terral {

// The ordered lines of a document being composed (never shown).
class LineBuffer
{
public:
    void clear() { m_lines.clear(); }
    void append(const QString &line) { m_lines.append(line); }
    const QStringList &lines() const { return m_lines; }
    int size() const { return int(m_lines.size()); }

private:
    QStringList m_lines;
};

namespace document {
constexpr const char *html = "REL_HTML.HTML";
constexpr const char *csv = "REL_EXCEL.CSV";
constexpr const char *mapLink = "Talhao_local.html";

// Windows-1252 bytes; a character the code page cannot hold becomes "?".
QByteArray toWindows1252(const QString &text);
// Writes every line followed by CR LF, in Windows-1252, replacing the file whole once every byte
// is on the disk (through services().documents). A failed write, flush, sync or rename throws
// store::Error "Cannot create file "%s". %s" with the system's reason and leaves any earlier
// file as it was.
void save(const LineBuffer &buffer, const QString &fileName);
// Hands the bare file name to the desktop opener.
void open(const QString &fileName);
} // namespace document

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
