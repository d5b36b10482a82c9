#include "economics/seasoneconomics.h"
#include "store/database.h"
#include "store/dialect.h"
#include "documents/numbertext.h"
#include "store/schema.h"
#include "store/store.h"
#include <QHash>

namespace terral::economics {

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

const std::array<Figure, 9> sackFigures{EstimatedSacks, EstimatedPrice,   HarvestedSacks,
                                        RealisedPrice,  EstimatedYield,   RealisedYield,
                                        BreakEvenSacks, BreakEvenSacksPerHectare, BreakEvenPrice};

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

QString Line::cropColumn() const
{
    switch (kind) {
    case CropSubtotal: return QStringLiteral("Subtotal ") + crop;
    case SeasonTotal: return QStringLiteral("Total");
    case Planting: break;
    }
    return crop;
}

std::optional<Stage> stageOf(const QString &situation)
{
    if (situation == QLatin1String("Cancelado"))
        return std::nullopt;
    if (situation == QLatin1String("Solicitado") || situation == QLatin1String("Recebido"))
        return Committed;
    if (situation == QLatin1String("Plantado") || situation == QLatin1String("Aplicado")
        || situation == QLatin1String("Utilizado"))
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
    double byKindAndStage[InputKindCount][StageCount] = {};
};

struct Harvest {
    double sacks = 0;
    double revenue = 0;
};

// The filter conditions on the three key columns, for SQL of our own.
struct KeyFilter {
    QString sql;
    QStringList parameters;
};

KeyFilter keyFilter(const ReportFilters &f)
{
    KeyFilter k;
    const auto add = [&](const QString &text, const char *column) {
        if (text.isEmpty())
            return;
        k.sql += QStringLiteral(" AND %1(p.%2, 'T', ?)").arg(QLatin1String(store::dialect::likeFunction),
                                                           QLatin1String(column));
        k.parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    add(f.season, "CODSFR");
    add(f.plot, "CODTAL");
    add(f.crop, "DESCUL");
    return k;
}

void bindAll(store::Statement &st, const QStringList &parameters)
{
    for (int i = 0; i < parameters.size(); ++i)
        st.bindText(i + 1, parameters[i]);
}

struct InputTable {
    const char *table;
    const char *cost;
};
constexpr InputTable inputTables[InputKindCount] = {
    {"TRL150", "CUSSEM"}, {"TRL160", "CUSFER"}, {"TRL170", "CUSFER"}, {"TRL180", "CUSDIE"}};

// A number column's value: a stored number as it is, anything else as the user sees it.
double amountOf(const Value &v) { return isStoredNumber(v) ? storedNumber(v) : numberOrZero(store::Kind::Number, v); }

constexpr const char *storedNumberTypes = "('integer','real','null')";

// The reported plantings by rowid: the index of each in the composer's list.
using PlantingIndex = QHash<qint64, int>;

// The join of the plantings (filtered as reported) to the rows of one of their detail tables, on
// the exact planting key, as the season reports match them.
QString joined(const QString &table, const KeyFilter &filter)
{
    return QStringLiteral("FROM TRL140 p JOIN %1 i ON i.CODSFR = p.CODSFR AND i.CODTAL = p.CODTAL "
                          "AND i.DESCUL = p.DESCUL WHERE 1%2")
        .arg(table, filter.sql);
}

// Sums the costs of the reported plantings' input rows, by kind and stage. SQLite adds up the
// stored numbers planting by planting, through the planting-key indexes; the rare text another
// tool left in a cost column is read as the user sees it, and stops the run when it is no number.
void readCosts(store::Database &db, const KeyFilter &filter, const PlantingIndex &reported, std::vector<Costs> &costs)
{
    const QString committed = QStringLiteral("i.SITPLA IN ('Solicitado','Recebido')");
    const QString realised = QStringLiteral("i.SITPLA IN ('Plantado','Aplicado','Utilizado')");
    const QString stage = QStringLiteral("CASE WHEN %1 THEN 1 WHEN %2 THEN 2 ELSE 0 END").arg(committed, realised);
    const QString used = QStringLiteral(" AND (i.SITPLA IS NULL OR i.SITPLA <> 'Cancelado')");
    for (int kind = 0; kind < InputKindCount; ++kind) {
        const QString from = joined(QLatin1String(inputTables[kind].table), filter) + used;
        const QString cost = QStringLiteral("i.") + QLatin1String(inputTables[kind].cost);
        const QString number = QStringLiteral("typeof(%1) IN %2").arg(cost, QLatin1String(storedNumberTypes));
        // Grouped by planting and situation; the few situations map to their stage here, which
        // costs less than asking SQLite to sort each row into a stage.
        store::Statement grouped(
            db, QStringLiteral("SELECT p.rowid, i.SITPLA, TOTAL(CASE WHEN %1 THEN %2 END), SUM(NOT %1) %3 "
                               "GROUP BY p.rowid, i.SITPLA")
                    .arg(number, cost, from));
        bindAll(grouped, filter.parameters);
        bool oddValues = false;
        while (grouped.step()) {
            const auto found = reported.find(grouped.value(0).i);
            if (found == reported.end())
                continue;
            const std::optional<Stage> s = stageOf(grouped.value(1).s);
            if (s)
                costs[size_t(*found)].byKindAndStage[kind][*s] += grouped.value(2).d;
            oddValues = oddValues || grouped.value(3).i > 0;
        }
        if (!oddValues)
            continue;
        store::Statement odd(db, QStringLiteral("SELECT p.rowid, %1, %2 %3 AND NOT %4").arg(stage, cost, from, number));
        bindAll(odd, filter.parameters);
        while (odd.step()) {
            const auto found = reported.find(odd.value(0).i);
            if (found != reported.end())
                costs[size_t(*found)].byKindAndStage[kind][odd.value(1).i] += amountOf(odd.value(2));
        }
    }
}

// The same for the harvests: sacks and sacks × price, an empty value counting as 0.
void readHarvests(store::Database &db, const KeyFilter &filter, const PlantingIndex &reported,
                  std::vector<Harvest> &harvests)
{
    const QString from = joined(QStringLiteral("TRL200"), filter);
    const QString clean = QStringLiteral("typeof(i.QTDSAC) IN %1 AND typeof(i.PERSAC) IN %1")
                              .arg(QLatin1String(storedNumberTypes));
    store::Statement grouped(db, QStringLiteral("SELECT p.rowid, TOTAL(i.QTDSAC), "
                                                "TOTAL(COALESCE(i.QTDSAC, 0) * COALESCE(i.PERSAC, 0)) %1 AND %2 "
                                                "GROUP BY 1")
                                     .arg(from, clean));
    bindAll(grouped, filter.parameters);
    while (grouped.step()) {
        const auto found = reported.find(grouped.value(0).i);
        if (found == reported.end())
            continue;
        Harvest &h = harvests[size_t(*found)];
        h.sacks += grouped.value(1).d;
        h.revenue += grouped.value(2).d;
    }
    store::Statement odd(db, QStringLiteral("SELECT p.rowid, i.QTDSAC, i.PERSAC %1 AND NOT (%2)").arg(from, clean));
    bindAll(odd, filter.parameters);
    while (odd.step()) {
        const auto found = reported.find(odd.value(0).i);
        if (found == reported.end())
            continue;
        const double sacks = amountOf(odd.value(1));
        Harvest &h = harvests[size_t(*found)];
        h.sacks += sacks;
        h.revenue += sacks * amountOf(odd.value(2));
    }
}

// The area of the first plot row with each code; a text or a value that is no positive number
// gives none.
QHash<QString, std::optional<double>> readAreas(store::Database &db, const QHash<QString, int> &plots)
{
    QHash<QString, std::optional<double>> areas;
    store::Statement st(db, QStringLiteral("SELECT CODTAL, ARETAL FROM TRL080 ORDER BY rowid"));
    while (st.step()) {
        const QString plot = textOf(st.value(0));
        if (!plots.contains(plot) || areas.contains(plot))
            continue;
        const Value v = st.value(1);
        std::optional<double> area;
        if (isStoredNumber(v))
            area = storedNumber(v);
        else if (!v.isNull())
            area = store::valuetext::parseNumber(store::valuetext::format(store::Kind::Quantity, v));
        if (area && !(*area > 0))
            area.reset();
        areas.insert(plot, area);
    }
    return areas;
}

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
    void add(const Figures &f, double sacksForBreakEven)
    {
        for (int i : {int(CostSeeds), int(CostFertilisers), int(CostPesticides), int(CostDiesel), int(CostPlanned),
                      int(CostCommitted), int(CostRealised), int(CostTotal), int(EstimatedSacks),
                      int(EstimatedRevenue), int(HarvestedSacks), int(RealisedRevenue), int(BreakEvenSacks),
                      int(Margin)})
            m_sum[i] += f[size_t(i)].value_or(0);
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

    Figures figures() const
    {
        Figures f;
        for (int i : {int(CostSeeds), int(CostFertilisers), int(CostPesticides), int(CostDiesel), int(CostPlanned),
                      int(CostCommitted), int(CostRealised), int(CostTotal), int(EstimatedSacks),
                      int(EstimatedRevenue), int(HarvestedSacks), int(RealisedRevenue), int(BreakEvenSacks),
                      int(Margin)})
            f[size_t(i)] = m_sum[i];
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
    return compose(store.database(), filters);
}

std::vector<Line> compose(store::Database &db, const ReportFilters &filters)
{
    store::ReadTransaction snapshot(db);

    // The plantings as the season reports take them, ordered by season, crop, start date, plot.
    QStringList lines{QStringLiteral("SELECT *, rowid FROM TRL140 "), QStringLiteral(" where DATINI > 01/01/1900")};
    QStringList parameters;
    const auto filter = [&](const QString &text, const QString &line) {
        if (text.isEmpty())
            return;
        lines << line;
        parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    filter(filters.season, QStringLiteral(" and CODSFR Like :PCODSFR"));
    filter(filters.plot, QStringLiteral(" and CODTAL Like :PCODTAL"));
    filter(filters.crop, QStringLiteral(" and DESCUL Like :PDESCUL"));
    lines << QStringLiteral(" order by 1,4,2,3");
    // Run as the reports' query would run, reading only the columns used, straight from SQLite.
    const store::Translated translated = store::dialect::translate(lines);
    store::Statement query(db, translated.sql);
    for (int i = 0; i < translated.parameterCount; ++i)
        query.bind(i + 1, i < parameters.size() ? Value::text(parameters[i]) : Value::null());

    const store::Table *trl140 = store::schema::table(QStringLiteral("TRL140"));
    const int first = translated.rowidColumn ? 1 : 0;
    const int season = first + trl140->indexOf(QStringLiteral("CODSFR")),
              plot = first + trl140->indexOf(QStringLiteral("CODTAL")),
              crop = first + trl140->indexOf(QStringLiteral("DESCUL")),
              sacks = first + trl140->indexOf(QStringLiteral("ESTSAC")),
              price = first + trl140->indexOf(QStringLiteral("PERSAC")), rowid = first + int(trl140->columns.size());
    const store::Kind sacksKind = store::schema::kindOf(QStringLiteral("ESTSAC"));
    const store::Kind priceKind = store::schema::kindOf(QStringLiteral("PERSAC"));
    std::vector<PlantingRow> plantings;
    PlantingIndex reported;
    QHash<QString, int> plots;
    while (query.step()) {
        PlantingRow p{textOf(query.value(season)), textOf(query.value(plot)), textOf(query.value(crop)), {}, {}};
        p.sacks = numberOrEmpty(sacksKind, query.value(sacks));
        p.price = numberOrEmpty(priceKind, query.value(price));
        reported.insert(query.value(rowid).i, int(plantings.size()));
        plots.insert(p.plot, 0);
        plantings.push_back(std::move(p));
    }

    const KeyFilter keys = keyFilter(filters);
    std::vector<Costs> costs(plantings.size());
    std::vector<Harvest> harvests(plantings.size());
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
        const bool harvested = h.sacks > 0;
        f[BreakEvenSacks] = divided(total, harvested ? realisedPrice : p.price);
        f[BreakEvenSacksPerHectare] = f[BreakEvenSacks] ? divided(*f[BreakEvenSacks], area) : std::nullopt;
        const double sacksForBreakEven = harvested ? h.sacks : estimatedSacks;
        f[BreakEvenPrice] = divided(total, sacksForBreakEven);
        const double margin = (harvested ? h.revenue : estimatedRevenue) - total;
        f[Margin] = margin;
        f[MarginPerHectare] = divided(margin, area);

        out.push_back({Line::Planting, p.season, p.plot, p.crop, f});
        cropSums.add(f, sacksForBreakEven);
        seasonSums.add(f, sacksForBreakEven);

        const bool lastOfSeason = i + 1 == plantings.size() || !sameGroup(plantings[i + 1].season, p.season);
        const bool lastOfCrop = lastOfSeason || !sameGroup(plantings[i + 1].crop, p.crop);
        if (lastOfCrop) {
            out.push_back({Line::CropSubtotal, p.season, QString(), p.crop, cropSums.figures()});
            cropSums = Sums();
            ++cropsInSeason;
        }
        if (lastOfSeason) {
            Figures seasonTotal = seasonSums.figures();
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
