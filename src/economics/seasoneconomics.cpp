/*
 * Builds the economics report as a list of lines: one per planting the filters select, a crop
 * subtotal after each run of one crop, and a season total after each season. The plantings are
 * read first, and each one's row key is mapped to its place in the list. Input costs by kind and
 * stage, harvests and plot areas are then added into that list through the key. Each planting's
 * figures are derived from these sums, and two Sums accumulators build the subtotal and total
 * lines, reset at each group boundary. Every read happens inside one read snapshot.
 */
#include "economics/seasoneconomics.h"
#include "store/database.h"
#include "store/plantingtables.h"
#include "store/seasonrequests.h"
#include "documents/numbertext.h"
#include "store/schema.h"
#include "store/store.h"
#include <QHash>

namespace terral::economics {

// Built on the first call and returned by reference: three key columns followed by twenty-three
// figure headings.
const QStringList &columnHeadings()
{
    static const QStringList headings{
        QStringLiteral("Safra"), QStringLiteral("Talhão"), QStringLiteral("Cultura"), QStringLiteral("Área (ha)"),
        QStringLiteral("Custo Sementes"), QStringLiteral("Custo Fertilizantes"), QStringLiteral("Custo Defensivos"),
        QStringLiteral("Custo Óleo Diesel"), QStringLiteral("Custo Planejado"), QStringLiteral("Custo Comprometido"),
        QStringLiteral("Custo Realizado"), QStringLiteral("Custo Total"), QStringLiteral("Custo por ha"),
        QStringLiteral("Sacas Estimadas"), QStringLiteral("Preço Estimado"), QStringLiteral("Receita Estimada"),
        QStringLiteral("Sacas Colhidas"), QStringLiteral("Preço Médio Realizado"),
        QStringLiteral("Receita Realizada"), QStringLiteral("Produtividade Estimada (sc/ha)"),
        QStringLiteral("Produtividade Realizada (sc/ha)"), QStringLiteral("Sacas de Equilíbrio"),
        QStringLiteral("Sacas de Equilíbrio por ha"), QStringLiteral("Preço de Equilíbrio"), QStringLiteral("Margem"),
        QStringLiteral("Margem por ha")};
    return headings;
}

// These are the figures compose clears on a season total that spans more than one crop, so sacks,
// prices and yields of different crops are never shown as one number.
const std::array<Figure, 9> sackFigures{EstimatedSacks, EstimatedPrice,   HarvestedSacks,
                                        RealisedPrice,  EstimatedYield,   RealisedYield,
                                        BreakEvenSacks, BreakEvenSacksPerHectare, BreakEvenPrice};

// Area, sack counts, yields and break-even sacks are not money, and neither is FigureCount; every
// other figure, the prices included, counts as money.
bool isMoney(Figure f)
{
    switch (f) {
    case Area:
    case EstimatedSacks:
    case HarvestedSacks:
    case EstimatedYield:
    case RealisedYield:
    case BreakEvenSacks:
    case BreakEvenSacksPerHectare:
    case FigureCount: return false;
    default: return true;
    }
}

// The Cultura cell: "Subtotal " plus the crop on a crop subtotal, "Total" on a season total, the
// crop itself on a planting.
QString Line::cropColumn() const
{
    switch (kind) {
    case CropSubtotal: return QStringLiteral("Subtotal ") + crop;
    case SeasonTotal: return QStringLiteral("Total");
    case Planting: break;
    }
    return crop;
}

// Cancelled gives no stage, so its cost is dropped. Requested and received count as committed, and
// planted, applied and used as realised. Any other text, empty included, counts as planned.
std::optional<Stage> stageOf(const QString &situation)
{
    namespace s = store::planting::situation;
    if (situation == s::cancelled)
        return std::nullopt;
    if (situation == s::requested || situation == s::received)
        return Committed;
    if (situation == s::planted || situation == s::applied || situation == s::used)
        return Realised;
    return Planned;
}

namespace {

using store::Value;

QString textOf(const Value &v) { return store::valuetext::format(store::Kind::Text, v); }

bool isStoredNumber(const Value &v) { return v.type == Value::Integer || v.type == Value::Real; }
double storedNumber(const Value &v) { return v.type == Value::Integer ? double(v.i) : v.d; }

// A number column's value as the reports read it; empty counts as 0 here.
double numberOrZero(store::Kind kind, const Value &v)
{
    // Null is checked first, then stored numbers, and only then is the value formatted as the
    // column's kind and parsed.
    if (v.isNull())
        return 0;
    if (isStoredNumber(v))
        return storedNumber(v);
    const QString text = store::valuetext::format(kind, v);
    return text.isEmpty() ? 0 : numbertext::parse(text);
}

// A number column's value as the reports read it, empty staying empty.
std::optional<double> numberOrEmpty(store::Kind kind, const Value &v)
{
    // Unlike numberOrZero, a missing value stays empty, so a planting without estimated sacks or
    // price shows a blank, not 0.
    if (v.isNull())
        return std::nullopt;
    if (isStoredNumber(v))
        return storedNumber(v);
    const QString text = store::valuetext::format(kind, v);
    if (text.isEmpty())
        return std::nullopt;
    return numbertext::parse(text);
}

// Costs of one planting key, by kind and stage.
struct Costs {
    // Indexed [kind][stage] and zero-filled, so kinds or stages with no rows add nothing.
    double byKindAndStage[InputKindCount][StageCount] = {};
};

struct Harvest {
    double sacks = 0;
    double revenue = 0;
};

// A number column's value: a stored number as it is, anything else as the user sees it.
double amountOf(const Value &v) { return isStoredNumber(v) ? storedNumber(v) : numberOrZero(store::Kind::Number, v); }

// The reported plantings by row key: the index of each in the composer's list.
using PlantingIndex = QHash<qint64, int>;

// Sums the costs of the reported plantings' input rows, by kind and stage. The store adds up the
// stored numbers planting by planting, through the planting-key indexes; the rare text another
// tool left in a cost column is read as the user sees it, and stops the run when it is no number.
void readCosts(store::Database &db, const store::season::PlantingKeyFilter &filter, const PlantingIndex &reported,
               std::vector<Costs> &costs)
{
    // For each kind, the store's per-planting totals come first. Rows of plantings that are not in
    // the index are skipped, and cancelled situations are dropped through stageOf.
    for (int kind = 0; kind < InputKindCount; ++kind) {
        const bool text = store::season::forEachCostTotal(
            db, kind, filter, [&](qint64 planting, const Value &situation, double total) {
                const auto found = reported.find(planting);
                if (found == reported.end())
                    return;
                if (const std::optional<Stage> s = stageOf(situation.s))
                    costs[size_t(*found)].byKindAndStage[kind][*s] += total;
            });
        // The return value says whether text cost values exist for this kind; only then does the
        // second, slower pass run.
        if (!text)
            continue;
        // Text costs arrive with their stage already resolved as an index, so stageOf is not
        // applied here.
        store::season::forEachTextCost(db, kind, filter, [&](qint64 planting, int stage, const Value &cost) {
            const auto found = reported.find(planting);
            if (found != reported.end())
                costs[size_t(*found)].byKindAndStage[kind][stage] += amountOf(cost);
        });
    }
}

// The same for the harvests: sacks and sacks × price, an empty value counting as 0.
void readHarvests(store::Database &db, const store::season::PlantingKeyFilter &filter, const PlantingIndex &reported,
                  std::vector<Harvest> &harvests)
{
    store::season::forEachHarvestTotal(db, filter, [&](qint64 planting, double sacks, double revenue) {
        const auto found = reported.find(planting);
        if (found == reported.end())
            return;
        Harvest &h = harvests[size_t(*found)];
        h.sacks += sacks;
        h.revenue += revenue;
    });
    // Revenue is added row by row as sacks times price. For example, a row of 10 sacks at price
    // 120 adds 10 sacks and 1200 of revenue.
    store::season::forEachTextHarvest(db, filter, [&](qint64 planting, const Value &sacksValue, const Value &price) {
        const auto found = reported.find(planting);
        if (found == reported.end())
            return;
        const double sacks = amountOf(sacksValue);
        Harvest &h = harvests[size_t(*found)];
        h.sacks += sacks;
        h.revenue += sacks * amountOf(price);
    });
}

// The area of the first plot row with each code; a text or a value that is no positive number
// gives none.
QHash<QString, std::optional<double>> readAreas(store::Database &db, const QHash<QString, int> &plots)
{
    QHash<QString, std::optional<double>> areas;
    store::season::forEachPlotArea(db, [&](const Value &code, const Value &v) {
        const QString plot = textOf(code);
        // Only the first row of a code counts. An empty area is also inserted, so a later row with
        // the same code cannot replace it.
        if (!plots.contains(plot) || areas.contains(plot))
            return;
        std::optional<double> area;
        if (isStoredNumber(v))
            area = storedNumber(v);
        else if (!v.isNull())
            area = store::valuetext::parseNumber(store::valuetext::format(store::Kind::Quantity, v));
        // The negated comparison also drops NaN, along with zero and negative areas.
        if (area && !(*area > 0))
            area.reset();
        areas.insert(plot, area);
    });
    return areas;
}

// Missing or zero divisors give an empty figure. For example, a cost of 1000 on a plot without
// area has no cost per hectare.
std::optional<double> divided(double numerator, std::optional<double> divisor)
{
    if (!divisor || *divisor == 0)
        return std::nullopt;
    return numerator / *divisor;
}

// What the subtotal and total lines add up, planting by planting.
class Sums
{
public:
    // Summable figures add up with missing values as 0. The per-hectare numerators take only
    // plantings that have an area. For example, 5000 on 10 ha plus 3000 without area gives a total
    // of 8000 but a cost per hectare of 5000 / 10 = 500.
    void add(const Figures &f, double sacksForBreakEven)
    {
        for (int i : {int(CostSeeds), int(CostFertilisers), int(CostPesticides), int(CostDiesel), int(CostPlanned),
                      int(CostCommitted), int(CostRealised), int(CostTotal), int(EstimatedSacks),
                      int(EstimatedRevenue), int(HarvestedSacks), int(RealisedRevenue), int(BreakEvenSacks),
                      int(Margin)})
            m_sum[i] += f[size_t(i)].value_or(0);
        // Each planting contributes its harvested sacks, or its estimated sacks when it has no
        // harvest, matching how its own break-even price was taken.
        m_sacksForBreakEven += sacksForBreakEven;
        if (const auto area = f[Area]) {
            m_area += *area;
            m_hasArea = true;
            m_perArea[CostPerHectare] += f[CostTotal].value_or(0);
            m_perArea[EstimatedYield] += f[EstimatedSacks].value_or(0);
            m_perArea[RealisedYield] += f[HarvestedSacks].value_or(0);
            m_perArea[BreakEvenSacksPerHectare] += f[BreakEvenSacks].value_or(0);
            m_perArea[MarginPerHectare] += f[Margin].value_or(0);
        }
    }

    // Prices are rebuilt as weighted averages rather than summed. For example, 100 sacks at 120
    // and 300 at 100 give 42000 / 400 = 105.
    Figures figures() const
    {
        Figures f;
        for (int i : {int(CostSeeds), int(CostFertilisers), int(CostPesticides), int(CostDiesel), int(CostPlanned),
                      int(CostCommitted), int(CostRealised), int(CostTotal), int(EstimatedSacks),
                      int(EstimatedRevenue), int(HarvestedSacks), int(RealisedRevenue), int(BreakEvenSacks),
                      int(Margin)})
            f[size_t(i)] = m_sum[i];
        // The area stays empty when no planting in the group had one, so every per-hectare figure
        // is empty too.
        const std::optional<double> area = m_hasArea ? std::optional<double>(m_area) : std::nullopt;
        f[Area] = area;
        f[EstimatedPrice] = divided(m_sum[EstimatedRevenue], m_sum[EstimatedSacks]);
        f[RealisedPrice] = divided(m_sum[RealisedRevenue], m_sum[HarvestedSacks]);
        for (int i : {int(CostPerHectare), int(EstimatedYield), int(RealisedYield), int(BreakEvenSacksPerHectare),
                      int(MarginPerHectare)})
            f[size_t(i)] = divided(m_perArea[i], area);
        f[BreakEvenPrice] = divided(m_sum[CostTotal], m_sacksForBreakEven);
        return f;
    }

private:
    double m_sum[FigureCount] = {};
    double m_perArea[FigureCount] = {};
    double m_area = 0;
    bool m_hasArea = false;
    double m_sacksForBreakEven = 0;
};

// Letter case of ASCII letters ignored, as the sort does.
bool sameGroup(const QString &a, const QString &b)
{
    // Only ASCII A–Z are folded, so accented capitals still differ from their lower-case forms;
    // texts of different length never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

struct PlantingRow {
    QString season, plot, crop;
    std::optional<double> sacks, price;
};

} // namespace

std::vector<Line> compose(store::Store &store, const ReportFilters &filters)
{
    // Delegates to the database overload with the store's database.
    return compose(store.database(), filters);
}

std::vector<Line> compose(store::Database &db, const ReportFilters &filters)
{
    // Every read below sees the same state, so costs and harvests cannot belong to plantings that
    // changed midway.
    store::ReadTransaction snapshot(db);

    const store::season::PlantingKeyFilter keys{filters.season, filters.plot, filters.crop};
    // These column kinds are used to format non-numeric stored values of estimated sacks and price
    // before parsing them.
    const store::Kind sacksKind = store::schema::kindOf(QStringLiteral("ESTSAC"));
    const store::Kind priceKind = store::schema::kindOf(QStringLiteral("PERSAC"));
    std::vector<PlantingRow> plantings;
    PlantingIndex reported;
    QHash<QString, int> plots;
    // The plantings as the season reports take them, ordered by season, crop, start date, plot.
    store::season::forEachReportedPlanting(db, keys, [&](const store::season::ReportedPlanting &r) {
        PlantingRow p{textOf(r.season), textOf(r.plot), textOf(r.crop), {}, {}};
        p.sacks = numberOrEmpty(sacksKind, r.sacks);
        p.price = numberOrEmpty(priceKind, r.price);
        reported.insert(r.key, int(plantings.size()));
        // Used as a set of plot codes for readAreas; the value is never read.
        plots.insert(p.plot, 0);
        plantings.push_back(std::move(p));
    });

    std::vector<Costs> costs(plantings.size());
    std::vector<Harvest> harvests(plantings.size());
    // With no plantings there is nothing to attribute, so the cost and harvest queries are
    // skipped.
    if (!plantings.empty()) {
        readCosts(db, keys, reported, costs);
        readHarvests(db, keys, reported, harvests);
    }
    const QHash<QString, std::optional<double>> areas = readAreas(db, plots);

    std::vector<Line> out;
    out.reserve(plantings.size() * 5 / 4 + 2);
    Sums cropSums, seasonSums;
    int cropsInSeason = 0;
    for (size_t i = 0; i < plantings.size(); ++i) {
        const PlantingRow &p = plantings[i];
        const Costs &c = costs[i];
        const Harvest &h = harvests[i];
        Figures f;
        const std::optional<double> area = areas.value(p.plot);
        f[Area] = area;
        double total = 0;
        double byStage[StageCount] = {};
        // This relies on the four kind figures following CostSeeds, and the stages following
        // CostPlanned, in the Figure order.
        for (int k = 0; k < InputKindCount; ++k) {
            double kindTotal = 0;
            for (int s = 0; s < StageCount; ++s) {
                kindTotal += c.byKindAndStage[k][s];
                byStage[s] += c.byKindAndStage[k][s];
            }
            f[size_t(CostSeeds + k)] = kindTotal;
        }
        for (int s = 0; s < StageCount; ++s) {
            f[size_t(CostPlanned + s)] = byStage[s];
            total += byStage[s];
        }
        f[CostTotal] = total;
        f[CostPerHectare] = divided(total, area);
        // Revenue treats a missing sack count or price as 0, while the EstimatedSacks and
        // EstimatedPrice cells keep them empty.
        const double estimatedSacks = p.sacks.value_or(0);
        const double estimatedRevenue = estimatedSacks * p.price.value_or(0);
        f[EstimatedSacks] = p.sacks;
        f[EstimatedPrice] = p.price;
        f[EstimatedRevenue] = estimatedRevenue;
        f[HarvestedSacks] = h.sacks;
        f[RealisedRevenue] = h.revenue;
        const std::optional<double> realisedPrice = divided(h.revenue, h.sacks);
        f[RealisedPrice] = realisedPrice;
        f[EstimatedYield] = divided(estimatedSacks, area);
        f[RealisedYield] = divided(h.sacks, area);
        // Any harvested sacks switch break-even and margin to realised numbers. For example, a
        // cost of 6000 with 50 sacks and revenue 6500 gives a price of 130, break-even sacks of
        // 6000 / 130 ≈ 46.2, a break-even price of 120 and a margin of 500.
        const bool harvested = h.sacks > 0;
        f[BreakEvenSacks] = divided(total, harvested ? realisedPrice : p.price);
        // The per-hectare break-even is left empty whenever break-even sacks are, for example when
        // there is no price.
        f[BreakEvenSacksPerHectare] = f[BreakEvenSacks] ? divided(*f[BreakEvenSacks], area) : std::nullopt;
        const double sacksForBreakEven = harvested ? h.sacks : estimatedSacks;
        f[BreakEvenPrice] = divided(total, sacksForBreakEven);
        const double margin = (harvested ? h.revenue : estimatedRevenue) - total;
        f[Margin] = margin;
        f[MarginPerHectare] = divided(margin, area);

        out.push_back({Line::Planting, p.season, p.plot, p.crop, f});
        cropSums.add(f, sacksForBreakEven);
        seasonSums.add(f, sacksForBreakEven);

        // This depends on the plantings arriving ordered by season and then crop. A season or crop
        // ends when the next planting's text differs apart from ASCII case, and the last planting
        // closes both.
        const bool lastOfSeason = i + 1 == plantings.size() || !sameGroup(plantings[i + 1].season, p.season);
        const bool lastOfCrop = lastOfSeason || !sameGroup(plantings[i + 1].crop, p.crop);
        if (lastOfCrop) {
            // Emitted before the season total, so each season's subtotals precede its total line.
            out.push_back({Line::CropSubtotal, p.season, QString(), p.crop, cropSums.figures()});
            cropSums = Sums();
            ++cropsInSeason;
        }
        if (lastOfSeason) {
            Figures seasonTotal = seasonSums.figures();
            // With one crop the season total equals its subtotal, sack figures included; with more
            // crops those figures are cleared.
            if (cropsInSeason > 1)
                for (Figure sackFigure : sackFigures)
                    seasonTotal[size_t(sackFigure)].reset();
            out.push_back({Line::SeasonTotal, p.season, QString(), QString(), seasonTotal});
            seasonSums = Sums();
            cropsInSeason = 0;
        }
    }
    return out;
}

} // namespace terral::economics
