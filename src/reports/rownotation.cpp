#include "rownotation.h"

namespace terral {

namespace {
const QString &nbsp()
{
    static const QString s = QStringLiteral("&nbsp;");
    return s;
}
} // namespace

ReportRow::ReportRow(LineBuffer &buffer) : m_b(buffer) { html::rowOpening(m_b); }

ReportRow &ReportRow::E()
{
    html::cell(m_b, {});
    return *this;
}

ReportRow &ReportRow::B(int times)
{
    for (int i = 0; i < times; ++i)
        html::cell(m_b, {nbsp()});
    return *this;
}

ReportRow &ReportRow::BB(int times)
{
    for (int i = 0; i < times; ++i)
        html::cell(m_b, {nbsp(), nbsp()});
    return *this;
}

ReportRow &ReportRow::H(const QString &heading)
{
    html::cell(m_b, {html::headerLine(heading), nbsp()});
    return *this;
}

ReportRow &ReportRow::V(const QString &line)
{
    html::cell(m_b, {line, nbsp()});
    return *this;
}

ReportRow &ReportRow::VV(const QString &line)
{
    html::cell(m_b, {line, nbsp(), nbsp()});
    return *this;
}

ReportRow &ReportRow::L(const QString &line)
{
    html::cell(m_b, {line});
    return *this;
}

ReportRow &ReportRow::SV(const QString &line)
{
    html::cell(m_b, {nbsp(), line});
    return *this;
}

void ReportRow::end() { html::rowClosing(m_b); }

} // namespace terral
