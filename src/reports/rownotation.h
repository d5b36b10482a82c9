#pragma once
#include "core/htmlcsv.h"

namespace terral {

// One table row of a report, written cell by cell in the reports' notation:
//   ReportRow(b).B(4).L(harvestDate).V(sacks).V(price).V(sale).end();
// Each call takes its line as it stands: database values are escaped by the caller
// (terral::html::escape), literal lines such as "<B>Custo Total:</B>" are not.
class ReportRow
{
public:
    explicit ReportRow(LineBuffer &buffer);
    ReportRow &E();                             // no content
    ReportRow &B(int times = 1);                // "&nbsp;"
    ReportRow &BB(int times = 1);               // "&nbsp;", "&nbsp;"
    ReportRow &H(const QString &heading);       // heading line, "&nbsp;"
    ReportRow &V(const QString &line);          // line, "&nbsp;"
    ReportRow &VV(const QString &line);         // line, "&nbsp;", "&nbsp;"
    ReportRow &L(const QString &line);          // line alone
    ReportRow &SV(const QString &line);         // "&nbsp;", line
    void end();                                 // the row closing

private:
    LineBuffer &m_b;
};

} // namespace terral
