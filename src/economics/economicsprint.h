#pragma once
#include "economics/economicsdocuments.h"
#include <QColor>
#include <QByteArray>
#include <functional>

// The printable economics document and the chart figures the page and the PDF share.
// Needs a QGuiApplication (fonts).
namespace terral::economics {

struct ChartSeries {
    QString name;
    QColor color;
    QList<double> values; // one per category
};

struct ChartData {
    QString title;
    QStringList categories; // distinct: a bar's name tells its planting or crop and its season
    QList<ChartSeries> series;
    bool stacked = false;
    bool perPlanting = false; // one category per planting: shown a page at a time
};

// How many plantings a page of a per-planting chart shows, on screen.
constexpr int chartPageSize = 40;

// Costs per crop (with its season) stacked by kind, the same by stage, revenue against cost per
// planting, sc/ha estimated, realised and break-even per planting: every planting, in table order.
QList<ChartData> charts(const std::vector<Line> &lines);
// Categories first to first + count - 1 of a chart, with their values.
ChartData slice(const ChartData &chart, int first, int count);
// A bar's value as the charts say it when pointed at: "Sementes – Soja (2024/2025): R$ 1.234,00".
QString barText(const ChartData &chart, int series, int category);

// A chart's value axis: from `low` to `high` in steps of `step`, all round numbers (1, 2, 2.5 or 5
// times a power of ten), zero among them, about five steps over the drawn bars.
struct ValueScale {
    double low = 0, high = 1, step = 1;
    int decimals() const; // what the labels need to tell the steps apart
};
ValueScale valueScale(const ChartData &chart);

// A4 landscape: heading, filters and date on every page, page numbers, the table with its
// totals (the columns in two bands, each with Safra, Talhão and Cultura) and the charts.
QByteArray renderPdf(const std::vector<Line> &lines, const Heading &heading);
// Saved as REL_ECONOMIA.PDF through the document storage; throws terral::Error. `carryOn` is
// asked before each page; false throws WorkStopped with the earlier file kept.
void writePdf(const std::vector<Line> &lines, const Heading &heading, const std::function<bool()> &carryOn = {});

} // namespace terral::economics
