/*
 * Turns the computed season lines into the page's four bar charts and into a PDF report. `charts`
 * builds stacked cost bars per crop and side-by-side revenue and yield bars per planting.
 * `valueScale` and `niceStep` pick a rounded value axis, `drawChart` paints horizontal bars, and
 * `chartBlocks` cuts long charts into half-page pieces. `PdfComposer` splits the table into two
 * bands of columns and counts every page before drawing, so each frame can print its page total.
 * It then draws the table pages and the chart pages two blocks at a time, asking `carryOn` before
 * each page.
 */
#include "economics/economicsprint.h"
#include "documents/printframe.h"
#include "core/error.h"
#include "store/value.h"
#include <QBuffer>
#include <QHash>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace terral::economics {

namespace {

const QColor navy(0, 0, 128);
// Indexed by input kind, in the same order as the kind names in `charts` and the figures from
// `CostSeeds` on; the three orders must stay aligned.
const QColor kindColors[InputKindCount] = {QColor(0x4E, 0x8F, 0x3A), QColor(0x2F, 0x6E, 0xBA), QColor(0xC0, 0x50, 0x4D),
                                           QColor(0x80, 0x64, 0xA2)};
const QColor stageColors[StageCount] = {QColor(0xA6, 0xB8, 0xD0), QColor(0xF0, 0xA0, 0x30), QColor(0x3C, 0x8D, 0x50)};

// A figure with no value counts as zero, so it draws a bar of no length instead of being skipped.
double valueOf(const Line &l, Figure f) { return l.figures[size_t(f)].value_or(0); }

// Names as the bars show them; a name already given gets its rank, as a category axis merges equal names.
class CategoryNames
{
public:
    // Counts each name as it passes: "Soja" comes back as "Soja", then "Soja #2", then "Soja #3".
    QString distinct(const QString &name)
    {
        const int seen = m_seen.value(name);
        m_seen.insert(name, seen + 1);
        return seen == 0 ? name : QStringLiteral("%1 #%2").arg(name).arg(seen + 1);
    }

private:
    QHash<QString, int> m_seen;
};

} // namespace

QList<ChartData> charts(const std::vector<Line> &lines)
{
    // Set when any season total is not the final line. Only then do planting bar names carry their
    // season.
    bool severalSeasons = false;
    for (const Line &l : lines)
        if (l.kind == Line::SeasonTotal && &l != &lines.back())
            severalSeasons = true;

    ChartData byKind{QStringLiteral("Custos por cultura, por tipo (R$)"), {}, {}, true, false};
    ChartData byStage{QStringLiteral("Custos por cultura, por situação (R$)"), {}, {}, true, false};
    const char *kinds[] = {"Sementes", "Fertilizantes", "Defensivos", "Óleo Diesel"};
    // Series k takes its values from `Figure(CostSeeds + k)`, so the cost-by-kind figures must be
    // contiguous and in the order of these names; the stages rely on the same from `CostPlanned`.
    for (int k = 0; k < InputKindCount; ++k)
        byKind.series << ChartSeries{QString::fromUtf8(kinds[k]), kindColors[k], {}};
    const char *stages[] = {"Planejado", "Comprometido", "Realizado"};
    for (int s = 0; s < StageCount; ++s)
        byStage.series << ChartSeries{QString::fromUtf8(stages[s]), stageColors[s], {}};

    ChartData revenue{QStringLiteral("Receita estimada e realizada contra o custo, por lavoura (R$)"), {}, {}, false, true};
    revenue.series << ChartSeries{QStringLiteral("Receita estimada"), QColor(0xA6, 0xB8, 0xD0), {}}
                   << ChartSeries{QStringLiteral("Receita realizada"), QColor(0x3C, 0x8D, 0x50), {}}
                   << ChartSeries{QStringLiteral("Custo total"), QColor(0xC0, 0x50, 0x4D), {}};
    ChartData yield{QStringLiteral("Produtividade por lavoura (sc/ha)"), {}, {}, false, true};
    yield.series << ChartSeries{QStringLiteral("Estimada"), QColor(0xA6, 0xB8, 0xD0), {}}
                 << ChartSeries{QStringLiteral("Realizada"), QColor(0x3C, 0x8D, 0x50), {}}
                 << ChartSeries{QStringLiteral("Equilíbrio"), QColor(0xC0, 0x50, 0x4D), {}};

    // Crops and plantings are counted separately, so a crop name and a planting name never affect
    // each other's rank.
    CategoryNames crops, plantings;
    for (const Line &l : lines) {
        if (l.kind == Line::CropSubtotal) {
            // The crop with its season, always: bars of two seasons' soy are told apart.
            const QString name = crops.distinct(l.crop + QStringLiteral(" (") + l.season + QLatin1Char(')'));
            byKind.categories << name;
            byStage.categories << name;
            for (int k = 0; k < InputKindCount; ++k)
                byKind.series[k].values << valueOf(l, Figure(CostSeeds + k));
            for (int s = 0; s < StageCount; ++s)
                byStage.series[s].values << valueOf(l, Figure(CostPlanned + s));
        } else if (l.kind == Line::Planting) {
            // Plot then crop, for example "T1 Soja"; a second "T1 Soja" in the same list becomes
            // "T1 Soja #2".
            QString name = l.plot + QLatin1Char(' ') + l.crop;
            if (severalSeasons)
                name += QStringLiteral(" (") + l.season + QLatin1Char(')');
            name = plantings.distinct(name);
            revenue.categories << name;
            yield.categories << name;
            revenue.series[0].values << valueOf(l, EstimatedRevenue);
            revenue.series[1].values << valueOf(l, RealisedRevenue);
            revenue.series[2].values << valueOf(l, CostTotal);
            yield.series[0].values << valueOf(l, EstimatedYield);
            yield.series[1].values << valueOf(l, RealisedYield);
            yield.series[2].values << valueOf(l, BreakEvenSacksPerHectare);
        }
    }
    // Order matters to callers: by kind, by stage, revenue, yield.
    return {byKind, byStage, revenue, yield};
}

// Keeps title, colours and flags, and cuts categories and every series to the same window; `mid`
// simply returns fewer items past the end.
ChartData slice(const ChartData &chart, int first, int count)
{
    ChartData out = chart;
    out.categories = chart.categories.mid(first, count);
    for (ChartSeries &s : out.series)
        s.values = s.values.mid(first, count);
    return out;
}

// Out-of-range indexes give an empty name and 0 through `value()`. A title ending in "(R$)" puts
// "R$ " before the number, and any other title gets " sc/ha" after it.
QString barText(const ChartData &chart, int series, int category)
{
    const double v = chart.series.value(series).values.value(category);
    const bool money = chart.title.endsWith(QLatin1String("(R$)"));
    return QStringLiteral("%1 – %2: %3%4")
        .arg(chart.series.value(series).name, chart.categories.value(category),
             money ? QStringLiteral("R$ ") : QString(), displayText(v))
        .append(money ? QString() : QStringLiteral(" sc/ha"));
}

namespace {

using print::font;

// The value axis: a round step so that about five lines cover the range.
double niceStep(double range)
{
    // An empty or zero range still gets step 1, so the axis loop always advances.
    if (range <= 0)
        return 1;
    // Example: range 1200 gives raw 240 and magnitude 100, and 240 ≤ 250 returns 250; range 37000
    // gives raw 7400 and magnitude 1000, with 10000 the first multiple that covers it.
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude)
            return m * magnitude;
    return 10 * magnitude;
}

} // namespace

int ValueScale::decimals() const
{
    // Whole steps need no decimals. Step 0.5 gives ceil(0.301) = 1 decimal. Step 0.25 gives 1,
    // plus 1 more because 2.5 is not whole, so 2 decimals. The 1e-9 keeps exact powers of ten from
    // rounding up.
    return step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9)) + (std::fmod(step * 10, 1) > 1e-9 ? 1 : 0);
}

ValueScale valueScale(const ChartData &c)
{
    // Starting both bounds at 0 keeps zero inside every axis, so bars always grow from a visible
    // origin.
    double low = 0, high = 0;
    for (int i = 0; i < c.categories.size(); ++i) {
        double up = 0, down = 0;
        for (const ChartSeries &s : c.series) {
            const double v = s.values.value(i);
            // Stacked charts sum positives and negatives of a category apart; for 100, -30 and 50
            // that gives up 150 and down -30. Side-by-side charts take only the extremes.
            if (c.stacked)
                (v >= 0 ? up : down) += v;
            else if (v >= 0)
                up = std::max(up, v);
            else
                down = std::min(down, v);
        }
        high = std::max(high, up);
        low = std::min(low, down);
    }
    const double step = niceStep(high - low);
    // Bounds rounded outward to whole steps: high 7400 and low 0 give step 2000 and an axis from 0
    // to 8000.
    ValueScale scale{std::floor(low / step) * step, std::ceil(high / step) * step, step};
    // All values zero gives low = high = 0; widening by one step keeps `xOf` from dividing by
    // zero.
    if (scale.high == scale.low)
        scale.high = scale.low + step;
    return scale;
}

namespace {

// The smallest text the charts print, in points: labels stay readable on paper.
constexpr double chartLabelPoints = 7.5;
// The height of one category's row of bars, in points.
constexpr double chartRowPoints = 13;
// What a chart block needs above and below its rows: title and legend, value labels.
constexpr double chartFrame = 22 + 18;

// Horizontal bars: a category per row, its name on the left, values along the bottom.
void drawChart(QPainter &p, const QRectF &area, const ChartData &c)
{
    p.save();
    p.setFont(font(10, true));
    p.setPen(navy);
    p.drawText(QRectF(area.left(), area.top(), area.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, c.title);
    p.setFont(font(chartLabelPoints));
    // Legend on the title's line, right-aligned.
    const QFontMetricsF fm(p.font());
    // The legend is laid out right to left: name, a 12-point gap holding the 8-point swatch, then
    // 10 points before the next series.
    double x = area.right();
    for (qsizetype i = c.series.size() - 1; i >= 0; --i) {
        const double w = fm.horizontalAdvance(c.series[i].name);
        x -= w;
        p.setPen(Qt::black);
        p.drawText(QRectF(x, area.top(), w, 16), Qt::AlignVCenter, c.series[i].name);
        x -= 12;
        p.fillRect(QRectF(x, area.top() + 4, 8, 8), c.series[i].color);
        x -= 10;
    }
    double labels = 0;
    for (const QString &name : c.categories)
        labels = std::max(labels, fm.horizontalAdvance(name));
    // The name column is capped at 35% of the width; longer names are elided in the middle when
    // drawn.
    labels = std::min(labels + 6, area.width() * 0.35);
    const double rows = std::max<qsizetype>(1, c.categories.size());
    // Rows keep their 13-point height unless the area is too short, so a chart with few categories
    // stays compact.
    const double height = std::min(area.height() - chartFrame, rows * chartRowPoints);
    // Plot starts 22 points down, below the title and legend line, and leaves 30 points on the
    // right for the last axis label.
    const QRectF plot(area.left() + labels, area.top() + 22, area.width() - labels - 30, height);
    if (c.categories.isEmpty()) {
        p.setPen(Qt::gray);
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("Nenhuma lavoura atende aos filtros."));
        p.restore();
        return;
    }
    const ValueScale scale = valueScale(c);
    const double low = scale.low, high = scale.high, step = scale.step;
    const auto xOf = [&](double v) { return plot.left() + (v - low) / (high - low) * plot.width(); };
    // Half a step of slack keeps the gridline at `high` from being lost to rounding in the
    // repeated additions.
    for (double v = low; v <= high + step / 2; v += step) {
        const double gx = xOf(v);
        p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 0.5));
        p.drawLine(QPointF(gx, plot.top()), QPointF(gx, plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(gx - 40, plot.bottom() + 2, 80, 12), Qt::AlignHCenter | Qt::AlignTop,
                   store::valuetext::locale().toString(v, 'f', scale.decimals()));
    }
    // Each category gets one slot with 10% padding above and below. Side-by-side series share the
    // remaining 80%, and stacked bars take it all.
    const double slot = plot.height() / rows;
    const int bars = c.stacked ? 1 : int(c.series.size());
    const double barHeight = slot * 0.8 / bars;
    for (int i = 0; i < c.categories.size(); ++i) {
        const double top = plot.top() + i * slot + slot * 0.1;
        double up = 0, down = 0;
        for (int s = 0; s < c.series.size(); ++s) {
            const double v = c.series[s].values.value(i);
            double from = 0, to = v;
            // Positives pile rightward from the running `up`, negatives leftward from `down`: 100,
            // -30 and 50 draw 0–100, -30–0 and 100–150.
            if (c.stacked) {
                from = v >= 0 ? up : down;
                to = from + v;
                (v >= 0 ? up : down) = to;
            }
            const double by = c.stacked ? top : top + s * barHeight;
            p.fillRect(QRectF(QPointF(xOf(std::min(from, to)), by), QPointF(xOf(std::max(from, to)), by + barHeight)),
                       c.series[s].color);
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), plot.top() + i * slot, labels - 6, slot), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(c.categories[i], Qt::ElideMiddle, labels - 6));
    }
    p.setPen(QPen(Qt::black, 0.7));
    // The zero line is drawn last so it stays on top of the bars.
    p.drawLine(QPointF(xOf(0), plot.top()), QPointF(xOf(0), plot.bottom()));
    p.restore();
}

// The charts cut into blocks that fit half a page each; a block after the first says which rows it shows.
QList<ChartData> chartBlocks(const QList<ChartData> &all, double blockHeight)
{
    // Rows that fit once the title and axis labels have their room; at least one, so the loop
    // below always advances. With 26 per block, 60 categories become blocks titled "– 1 a 26 de
    // 60", "– 27 a 52 de 60" and "– 53 a 60 de 60".
    const int perBlock = std::max(1, int((blockHeight - chartFrame) / chartRowPoints));
    QList<ChartData> blocks;
    for (const ChartData &c : all) {
        const int n = int(c.categories.size());
        if (n <= perBlock) {
            blocks << c;
            continue;
        }
        for (int first = 0; first < n; first += perBlock) {
            ChartData b = slice(c, first, perBlock);
            b.title += QStringLiteral(" – %1 a %2 de %3")
                           .arg(first + 1)
                           .arg(std::min(n, first + perBlock))
                           .arg(n);
            blocks << b;
        }
    }
    return blocks;
}

// One band of the table: Safra, Talhão, Cultura and some of the figures.
struct Band {
    // Each value is also the column index into every display row and into `displayHeadings()`.
    std::vector<int> columns; // positions in fields()
    std::vector<double> widths;
    double fontSize;
};

// Bold metrics are used for every cell, so subtotal rows printed in bold still fit. The 6 added to
// each column pays for 3 points of padding on each side.
Band layoutBand(std::vector<int> columns, const std::vector<QStringList> &rows, double available)
{
    const double base = 7.5;
    const QFontMetricsF plain(font(base)), bold(font(base, true));
    Band b{std::move(columns), {}, base};
    double total = 0;
    for (int c : b.columns) {
        double w = 0;
        // Headings wrap at their spaces; the widest word decides.
        for (const QString &word : displayHeadings()[c].split(QLatin1Char(' ')))
            w = std::max(w, bold.horizontalAdvance(word));
        for (const QStringList &r : rows)
            w = std::max(w, bold.horizontalAdvance(r[c]));
        b.widths.push_back(w + 6);
        total += w + 6;
    }
    // Too wide for the page: font and widths shrink by the same factor. A total of 1000 against
    // 800 available scales by 0.8, to a 6-point font.
    if (total > available) {
        const double scale = available / total;
        b.fontSize = base * scale;
        for (double &w : b.widths)
            w *= scale;
    }
    return b;
}

print::PageHeading frameOf(const Heading &h)
{
    QString farm = h.farm;
    // Town joined with a dash, or standing alone when the farm has no name.
    if (!h.town.isEmpty())
        farm += (farm.isEmpty() ? QString() : QStringLiteral(" – ")) + h.town;
    return {QStringLiteral("Economia da Safra"), farm, filterText(h.filters), h.date};
}

class PdfComposer
{
public:
    PdfComposer(const std::vector<Line> &lines, const Heading &heading) : m_lines(lines), m_frame(frameOf(heading))
    {
        for (const Line &l : lines)
            m_rows.push_back(displayFields(l));
    }

    void render(QPdfWriter &writer, const std::function<bool()> &carryOn = {})
    {
        m_page = print::setUpA4(writer, m_frame.title);
        m_body = print::bodyOf(m_page);

        // Both bands repeat the first three text columns. Figures up to `CostPerHectare` go to the
        // first band and the rest to the second; the +3 skips those text columns in each display
        // row.
        std::vector<int> first{0, 1, 2}, second{0, 1, 2};
        for (int f = 0; f < FigureCount; ++f)
            (f <= CostPerHectare ? first : second).push_back(f + 3);
        m_bands = {layoutBand(first, m_rows, m_page.width()), layoutBand(second, m_rows, m_page.width())};

        // Pages are counted before any drawing so every frame can print its total; the counts must
        // follow the same `bandPages` and `chartsPerPage` rules as the loops below.
        int pages = 0;
        for (const Band &b : m_bands)
            pages += bandPages(b);
        const int chartsPerPage = 2;
        // Each block gets half the body less 12 points, the same height `drawChart` is given
        // below, so a block's rows fit its space.
        const QList<ChartData> all = chartBlocks(charts(m_lines), m_body.height() / chartsPerPage - 12);
        pages += int((all.size() + chartsPerPage - 1) / chartsPerPage);

        QPainter p(&writer);
        int page = 0;
        const auto newPage = [&] {
            // A stop request ends the render by throwing `WorkStopped` before the next page
            // starts.
            if (carryOn && !carryOn())
                throw WorkStopped();
            // The painter already stands on the first page, so a new page is opened only from the
            // second on.
            if (page > 0)
                writer.newPage();
            ++page;
            frame(p, page, pages);
        };
        for (const Band &b : m_bands) {
            const int perPage = rowsPerPage(b);
            const int n = std::max(1, bandPages(b));
            for (int k = 0; k < n; ++k) {
                newPage();
                // Rows from k × perPage up to the next page's start, clipped to the number of
                // rows.
                drawRows(p, b, k * perPage, std::min(int(m_rows.size()), (k + 1) * perPage));
            }
        }
        for (qsizetype i = 0; i < all.size(); i += chartsPerPage) {
            newPage();
            const double h = m_body.height() / chartsPerPage;
            for (qsizetype j = 0; j < chartsPerPage && i + j < all.size(); ++j)
                drawChart(p, QRectF(m_body.left(), m_body.top() + j * h + 6, m_body.width(), h - 12), all[i + j]);
        }
        p.end();
    }

private:
    double rowHeight(const Band &b) const { return b.fontSize * 1.55; }
    // Header room for headings wrapped over three lines, plus 4 points.
    double headerHeight(const Band &b) const { return b.fontSize * 1.3 * 3 + 4; }
    static constexpr double noteHeight = 22;
    int rowsPerPage(const Band &b) const
    {
        // At least one row per page, even when the header and note leave less than a row.
        return std::max(1, int((m_body.height() - noteHeight - headerHeight(b)) / rowHeight(b)));
    }
    int bandPages(const Band &b) const
    {
        const int per = rowsPerPage(b);
        // Ceiling division; with no rows it still yields one page, for the note that no planting
        // matches.
        return std::max(1, int((m_rows.size() + size_t(per) - 1) / size_t(per)));
    }

    void frame(QPainter &p, int page, int pages) { print::drawFrame(p, m_page, m_frame, page, pages); }

    void drawRows(QPainter &p, const Band &b, int from, int to)
    {
        const QFont plain = font(b.fontSize), bold = font(b.fontSize, true);
        double y = m_body.top();
        // The margin note is printed in a fixed 7-point font on every table page, whatever the
        // band's own font size.
        p.setFont(font(7));
        p.setPen(navy);
        p.drawText(QRectF(0, y, m_page.width(), noteHeight - 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   marginNote());
        y += noteHeight;
        double x = 0;
        p.setFont(bold);
        for (size_t c = 0; c < b.columns.size(); ++c) {
            const QRectF cell(x, y, b.widths[c], headerHeight(b));
            p.fillRect(cell, QColor(0xE4, 0xEC, 0xF4));
            p.setPen(navy);
            p.drawText(cell.adjusted(3, 2, -3, -2), Qt::AlignBottom | Qt::AlignHCenter | Qt::TextWordWrap,
                       displayHeadings()[b.columns[c]]);
            x += b.widths[c];
        }
        y += headerHeight(b);
        // With no lines, the heading row is followed only by the notice, on the band's single
        // page.
        if (m_rows.empty()) {
            p.setFont(plain);
            p.drawText(QRectF(0, y + 4, m_page.width(), rowHeight(b)), Qt::AlignLeft,
                       QStringLiteral("Nenhuma lavoura com data de início atende aos filtros."));
            return;
        }
        for (int r = from; r < to; ++r) {
            const Line &l = m_lines[size_t(r)];
            const double total = std::accumulate(b.widths.begin(), b.widths.end(), 0.0);
            // Only subtotal and total rows are shaded, the season total darker; plantings stay
            // white and in plain type.
            if (l.kind != Line::Planting)
                p.fillRect(QRectF(0, y, total, rowHeight(b)),
                           l.kind == Line::SeasonTotal ? QColor(0xE4, 0xEC, 0xF4) : QColor(0xF2, 0xF5, 0xF9));
            p.setFont(l.kind == Line::Planting ? plain : bold);
            p.setPen(Qt::black);
            x = 0;
            for (size_t c = 0; c < b.columns.size(); ++c) {
                const int col = b.columns[c];
                p.drawText(QRectF(x + 3, y, b.widths[c] - 6, rowHeight(b)),
                           Qt::AlignVCenter | (col < 3 ? Qt::AlignLeft : Qt::AlignRight), m_rows[size_t(r)][col]);
                x += b.widths[c];
            }
            p.setPen(QPen(QColor(0xC8, 0xD0, 0xDC), 0.4));
            p.drawLine(QPointF(0, y + rowHeight(b)), QPointF(total, y + rowHeight(b)));
            y += rowHeight(b);
        }
    }

    // Held by reference: the lines must outlive the composer, as they do within both callers.
    const std::vector<Line> &m_lines;
    const print::PageHeading m_frame;
    std::vector<QStringList> m_rows;
    std::vector<Band> m_bands;
    QRectF m_page, m_body;
};

} // namespace

QByteArray renderPdf(const std::vector<Line> &lines, const Heading &heading)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        PdfComposer(lines, heading).render(writer);
    }
    return out.data();
}

void writePdf(const std::vector<Line> &lines, const Heading &heading, const std::function<bool()> &carryOn)
{
    // Unlike `renderPdf`, this path passes `carryOn`, so a stop request takes effect at the next
    // page.
    print::savePdf(QString::fromLatin1(pdfFile),
                   [&](QPdfWriter &writer) { PdfComposer(lines, heading).render(writer, carryOn); });
}

} // namespace terral::economics
