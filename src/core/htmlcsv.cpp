#include "core/htmlcsv.h"
#include <QRegularExpression>
#include <algorithm>

namespace terral {

namespace html {

QString escape(const QString &value)
{
    // Most values hold nothing to escape: they go out shared, without a copy.
    const auto special = [](QChar c) {
        return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>');
    };
    if (std::none_of(value.cbegin(), value.cend(), special))
        return value;
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

void titleBlock(LineSink &b, const QString &title)
{
    for (const char *l : {"<BR>", "<Font Size = 5>", "<B><U>"})
        b.append(QLatin1String(l));
    b.append(title);
    for (const char *l : {"</B></U>", "</Font>", "<BR>", "<BR>"})
        b.append(QLatin1String(l));
}

void tableOpening(LineSink &b)
{
    b.append(QStringLiteral("<table border=0 cellspacing=0 cellpadding=0 >"));
    b.append(QStringLiteral("<Font Size = 2>"));
}

void rowOpening(LineSink &b) { b.append(QStringLiteral(" <tr>")); }
void rowClosing(LineSink &b) { b.append(QStringLiteral("</tr> ")); }

void tableClosing(LineSink &b)
{
    b.append(QStringLiteral("</Font>"));
    b.append(QStringLiteral("</table>"));
}

void endLine(LineSink &b) { b.append(QString()); }

void cell(LineSink &b, const QStringList &content)
{
    b.append(QStringLiteral("   <td valign=top >"));
    for (const QString &l : content)
        b.append(l);
    b.append(QStringLiteral("   </td>"));
}

QString headerLine(const QString &heading) { return QStringLiteral("   <B><U>") + heading + QStringLiteral("</U></B>"); }

void headerCell(LineSink &b, const QString &heading, int nbsp)
{
    QStringList c{headerLine(heading)};
    for (int i = 0; i < nbsp; ++i)
        c << QStringLiteral("&nbsp;");
    cell(b, c);
}

void valueCell(LineSink &b, const QString &value, int nbsp)
{
    // Line by line, as cell() writes them: a listing runs to millions of cells.
    b.append(QStringLiteral("   <td valign=top >"));
    b.append(escape(value));
    for (int i = 0; i < nbsp; ++i)
        b.append(QStringLiteral("&nbsp;"));
    b.append(QStringLiteral("   </td>"));
}

void blankCell(LineSink &b) { cell(b, {QStringLiteral("&nbsp;")}); }

} // namespace html

namespace csv {

namespace {
bool startsFormula(QChar c) { return QStringLiteral("=+-@").contains(c); }
bool isBlankLead(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// What a spreadsheet may run: a formula sign first, TAB or CR first (spreadsheets drop them and
// read on), or a formula sign behind a run of line breaks and tabs. A plain signed number is data.
bool runsAsFormula(const QString &v)
{
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    if (v.isEmpty())
        return false;
    const QChar first = v.front();
    if (first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return true;
    if (startsFormula(first))
        return !plainNumber.match(v).hasMatch();
    qsizetype i = 0;
    while (i < v.size() && isBlankLead(v[i]))
        ++i;
    return i > 0 && i < v.size() && startsFormula(v[i]);
}
} // namespace

QString field(const QString &value)
{
    QString v = value;
    if (runsAsFormula(v))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\r'))
        || v.contains(QLatin1Char('\n'))) {
        v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v;
}

} // namespace csv
} // namespace terral
