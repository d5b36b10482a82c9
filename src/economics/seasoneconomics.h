#pragma once
#include "documents/reportfilters.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace store { class Store; class Database; }

// What a season costs and earns, per planting, per crop and per season: the figures behind the
// economics page, its documents and `terral-cli economia`.
namespace terral::economics {

// The columns after Safra, Talhão and Cultura, in the order the documents write them.
enum Figure {
    Area,
    CostSeeds,
    CostFertilisers,
    CostPesticides,
    CostDiesel,
    CostPlanned,
    CostCommitted,
    CostRealised,
    CostTotal,
    CostPerHectare,
    EstimatedSacks,
    EstimatedPrice,
    EstimatedRevenue,
    HarvestedSacks,
    RealisedPrice,
    RealisedRevenue,
    EstimatedYield,
    RealisedYield,
    BreakEvenSacks,
    BreakEvenSacksPerHectare,
    BreakEvenPrice,
    Margin,
    MarginPerHectare,
    FigureCount
};

// The headings of every column, Safra first, as the CSV's first line has them.
const QStringList &columnHeadings();

// The figures counted in sacks of one crop: a season's total over several crops leaves them
// empty, as sacks of cotton and of soy do not add up.
extern const std::array<Figure, 9> sackFigures;
// Whether a figure is an amount of money (R$, R$/ha or R$/sc).
bool isMoney(Figure f);

// A value left empty is one that cannot be computed (no area, no sacks, no price).
using Figures = std::array<std::optional<double>, FigureCount>;

struct Line {
    enum Kind { Planting, CropSubtotal, SeasonTotal };
    Kind kind = Planting;
    QString season;
    QString plot;  // plantings only
    QString crop;  // the crop itself, also on a subtotal line
    Figures figures;
    // What the three first columns show: the subtotal and total lines name themselves in Cultura.
    QString cropColumn() const;
};

// The input kinds and the stages an input goes through, for the charts.
enum InputKind { Seeds, Fertilisers, Pesticides, Diesel, InputKindCount };
enum Stage { Planned, Committed, Realised, StageCount };

// How a situation text counts: "Cancelado" not at all (nullopt).
std::optional<Stage> stageOf(const QString &situation);

// Plantings with a start date matching the filters (the supplier is not used), ordered by season,
// crop, start date and plot; a crop's subtotal after its last planting in a season and the
// season's total after its last planting (without the sack figures when it has several crops). A number column holding text that is not a number
// throws terral::Error "'<text>' is not a valid floating point value".
std::vector<Line> compose(store::Store &store, const ReportFilters &filters);
// The same on a connection of its own, as a worker thread computes them.
std::vector<Line> compose(store::Database &db, const ReportFilters &filters);

} // namespace terral::economics
