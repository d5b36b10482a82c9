/*
 * Produces the HTML fragments the program's documents are built from, and writes values as
 * ';'-separated spreadsheet fields. The html functions hand a LineSink one line at a time: fixed
 * markup goes through appendAscii, and titles or values go through append. The markup pairs up, so
 * a table is written as tableOpening, then rows of cells between rowOpening and rowClosing, then
 * tableClosing. The csv functions decide for each value whether it needs quotes and whether an
 * apostrophe must stop a spreadsheet from running it as a formula; unguarded strips that
 * apostrophe again when a field is read back.
 */
#include "core/htmlcsv.h"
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
    // Each special character becomes its entity and everything else is copied, so 'a<b & c' comes
    // out as 'a&lt;b &amp; c'. The reserve covers only the original length, because entities make
    // the text longer.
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
    // The title sits inside a size-5 font, bold and underlined, with one line break before it and
    // two after. It goes through append without escape(), so any markup in it is written as
    // markup.
    for (const char *l : {"<BR>", "<Font Size = 5>", "<B><U>"})
        b.appendAscii(QLatin1String(l));
    b.append(title);
    for (const char *l : {"</B></U>", "</Font>", "<BR>", "<BR>"})
        b.appendAscii(QLatin1String(l));
}

void tableOpening(LineSink &b)
{
    // Opens the table and a size-2 font. tableClosing closes the font first and then the table, so
    // the two calls must be paired around the rows.
    b.appendAscii(QLatin1String("<table border=0 cellspacing=0 cellpadding=0 >"));
    b.appendAscii(QLatin1String("<Font Size = 2>"));
}

void rowOpening(LineSink &b) { b.appendAscii(QLatin1String(" <tr>")); }
void rowClosing(LineSink &b) { b.appendAscii(QLatin1String("</tr> ")); }

void tableClosing(LineSink &b)
{
    b.appendAscii(QLatin1String("</Font>"));
    b.appendAscii(QLatin1String("</table>"));
}

void endLine(LineSink &b) { b.append(QString()); }

void cell(LineSink &b, const QStringList &content)
{
    b.appendAscii(QLatin1String("   <td valign=top >"));
    // Content lines go out exactly as given, with no escape(); valueCell is the variant that
    // escapes its value.
    for (const QString &l : content)
        b.append(l);
    b.appendAscii(QLatin1String("   </td>"));
}

// The heading is inserted unescaped between the bold and underline tags.
QString headerLine(const QString &heading) { return QStringLiteral("   <B><U>") + heading + QStringLiteral("</U></B>"); }

void headerCell(LineSink &b, const QString &heading, int nbsp)
{
    QStringList c{headerLine(heading)};
    // nbsp counts the '&nbsp;' lines written after the heading; zero or a negative number adds
    // none.
    for (int i = 0; i < nbsp; ++i)
        c << QStringLiteral("&nbsp;");
    cell(b, c);
}

void valueCell(LineSink &b, const QString &value, int nbsp)
{
    // Line by line, as cell() writes them: a listing runs to millions of cells.
    b.appendAscii(QLatin1String("   <td valign=top >"));
    // A value that holds line breaks is still a single append call, because escape() leaves the
    // breaks in.
    b.append(escape(value));
    for (int i = 0; i < nbsp; ++i)
        b.appendAscii(QLatin1String("&nbsp;"));
    b.appendAscii(QLatin1String("   </td>"));
}

void blankCell(LineSink &b) { cell(b, {QStringLiteral("&nbsp;")}); }

} // namespace html

namespace csv {

namespace {
bool startsFormula(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}
bool isBlankLead(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// A sign, digits, and at most one "." or "," with digits on both sides.
bool isPlainNumber(const QString &v)
{
    // i starts past one optional sign. The digits lambda consumes a run of digits and reports
    // whether it found any.
    qsizetype i = v.size() > 0 && (v[0] == QLatin1Char('+') || v[0] == QLatin1Char('-')) ? 1 : 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < v.size() && v[i].isDigit())
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    // A '.' or ',' must be followed by digits. '-12,5' passes; '-12,' and '-,5' fail; '1.2.3'
    // fails because i stops at the second '.' short of the end.
    if (i < v.size() && (v[i] == QLatin1Char('.') || v[i] == QLatin1Char(',')) && (++i, !digits()))
        return false;
    return i == v.size();
}

} // namespace

// What a spreadsheet may run: a formula sign first, TAB or CR first (spreadsheets drop them and
// read on), or a formula sign behind a run of line breaks and tabs. A plain signed number is data.
bool runsAsFormula(const QString &v)
{
    if (v.isEmpty())
        return false;
    const QChar first = v.front();
    // A TAB or CR in first place makes the value a formula whatever follows it.
    if (first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return true;
    // A value that starts with a formula sign counts as data only when it is a plain number:
    // '-3,5' is data, while '-3+2' and '=1' are formulas.
    if (startsFormula(first))
        return !isPlainNumber(v);
    // This is reached only when the first character is not a TAB, a CR or a formula sign, so any
    // run found here starts with a line feed. After that run even a plain number counts, so a line
    // feed followed by '-5' is a formula.
    qsizetype i = 0;
    while (i < v.size() && isBlankLead(v[i]))
        ++i;
    return i > 0 && i < v.size() && startsFormula(v[i]);
}

QString unguarded(const QString &field)
{
    // The apostrophe is dropped only when what follows it would run as a formula. "'=1" reads back
    // as '=1', while "'abc", "'-5" and a lone "'" stay as they are.
    if (field.size() > 1 && field.front() == QLatin1Char('\'') && runsAsFormula(field.mid(1)))
        return field.mid(1);
    return field;
}

bool needsQuotes(const QString &value)
{
    // Only ';' is checked as a separator, matching the ';' that appendFields joins with; a ','
    // inside a value needs no quotes here.
    for (const QChar c : value)
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

void appendField(QString &line, const QString &value)
{
    const bool quoted = needsQuotes(value);
    const bool guarded = runsAsFormula(value);
    if (!quoted && !guarded) {
        line += value;
        return;
    }
    // The apostrophe goes inside the quotes: the value =A;B is written as "'=A;B", quotes
    // included.
    if (quoted)
        line += QLatin1Char('"');
    if (guarded)
        line += QLatin1Char('\'');
    if (!quoted) {
        line += value;
        return;
    }
    // Each quote is doubled, so a"b is written as "a""b".
    for (const QChar c : value) {
        if (c == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

void appendFields(QString &line, const QStringList &values, int count)
{
    // Indexes past the end of values read as this empty string, so count may exceed values.size()
    // and the extra fields come out empty.
    static const QString none;
    const auto at = [&](int i) -> const QString & { return i < values.size() ? values.at(i) : none; };
    // The length is count - 1 separators plus each field's length. The loop stops at the first
    // field that needs quotes or a guard, and in that case the length is not used.
    qsizetype length = count > 0 ? count - 1 : 0;
    bool plain = true;
    for (int i = 0; i < count && plain; ++i) {
        plain = !needsQuotes(at(i)) && !runsAsFormula(at(i));
        length += at(i).size();
    }
    if (!plain) {
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                line += QLatin1Char(';');
            appendField(line, at(i));
        }
        return;
    }
    // Nearly every row: the line grown once and the fields copied in.
    qsizetype end = line.size();
    // The line is resized once and the fields are written straight into the new tail. With values
    // {"a","bc"} and count 3, the length is 2 + 3 = 5 and the line grows by "a;bc;".
    line.resize(end + length);
    QChar *out = line.data() + end;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = QLatin1Char(';');
        out = std::copy(at(i).cbegin(), at(i).cend(), out);
    }
}

QString field(const QString &value)
{
    QString out;
    appendField(out, value);
    return out;
}

} // namespace csv
} // namespace terral
