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
// terral::Error "Cannot create file "%s". %s" with the system's reason and leaves any earlier
// file as it was.
void save(const LineBuffer &buffer, const QString &fileName);
// Hands the bare file name to the desktop opener.
void open(const QString &fileName);
} // namespace document

} // namespace terral
