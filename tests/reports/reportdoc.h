#pragma once
#include <QList>
#include <QStringList>

// Reads a report's lines back as table rows and cells, so tests can name what they look for.
namespace reportdoc {

struct Cell {
    QStringList lines; // content lines between "<td valign=top >" and "</td>"
    // The content without its "&nbsp;" padding.
    QString value() const
    {
        QStringList v;
        for (const QString &l : lines)
            if (l != QLatin1String("&nbsp;"))
                v << l;
        return v.join(QLatin1Char('\n'));
    }
};
using Row = QList<Cell>;

inline QList<Row> rows(const QStringList &lines)
{
    QList<Row> out;
    Row *row = nullptr;
    Cell *cell = nullptr;
    for (const QString &l : lines) {
        if (l == QLatin1String(" <tr>")) {
            out.append(Row());
            row = &out.last();
        } else if (l == QLatin1String("</tr> ")) {
            row = nullptr;
        } else if (row && l == QLatin1String("   <td valign=top >")) {
            row->append(Cell());
            cell = &row->last();
        } else if (cell && l == QLatin1String("   </td>")) {
            cell = nullptr;
        } else if (cell) {
            cell->lines << l;
        }
    }
    return out;
}

inline QString heading(const QString &text) { return QStringLiteral("   <B><U>") + text + QStringLiteral("</U></B>"); }

// The value of the cell right of each cell holding `label`, in document order.
inline QStringList valuesAfter(const QStringList &lines, const QString &label)
{
    QStringList out;
    for (const Row &r : rows(lines))
        for (int i = 0; i + 1 < r.size(); ++i)
            if (r[i].value() == label)
                out << r[i + 1].value();
    return out;
}

// "season|plot|crop" of every planting block of a harvest or field report.
inline QStringList plantings(const QStringList &lines)
{
    QStringList out;
    for (const Row &r : rows(lines))
        if (r.size() == 8 && r[4].value() == QLatin1String("<B><U>PLANEJADO</U></B>"))
            out << r[0].value() + QLatin1Char('|') + r[2].value() + QLatin1Char('|') + r[3].value();
    return out;
}

} // namespace reportdoc
