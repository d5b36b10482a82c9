#pragma once
#include "store/schema.h"
#include "store/value.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace store {

class Database;
class Statement;

// What the season figures ask of the store, in terms of plantings rather than of statements.
namespace season {

// Filters on the planting key, each matched anywhere in the column ignoring letter case, as the
// reports' LIKE "%text%" is; an empty text is a filter not applied.
struct PlantingKeyFilter {
    QString season;
    QString plot;
    QString crop;
};

// The property's first record: NOMEMP, CIDEND and SIGUFS.
struct PropertyHeading {
    Value name, town, state;
};
std::optional<PropertyHeading> firstProperty(Database &db);

// A planting is named by its row key, as the plantings query returns it.
using PlantingKey = qint64;

// A planting as the season reports take it: the plantings with a start date matching the filter,
// ordered by season, crop, start date and plot, as the reports' Jet-style query has them.
struct ReportedPlanting {
    PlantingKey key;
    Value season, plot, crop, sacks, price; // CODSFR, CODTAL, DESCUL, ESTSAC, PERSAC
};
void forEachReportedPlanting(Database &db, const PlantingKeyFilter &filter,
                             const std::function<void(const ReportedPlanting &)> &take);

// Input rows of one planting and one situation in input table `kind` (0 to 3), cancelled rows left
// out: `total` is the sum of the costs stored as numbers. Returns whether some cost is held as text,
// which forEachTextCost then gives one by one with its stage (0 planned, 1 committed, 2 realised).
bool forEachCostTotal(Database &db, int kind, const PlantingKeyFilter &filter,
                      const std::function<void(PlantingKey planting, const Value &situation, double total)> &take);
void forEachTextCost(Database &db, int kind, const PlantingKeyFilter &filter,
                     const std::function<void(PlantingKey planting, int stage, const Value &cost)> &take);

// Harvest rows per planting: sacks and sacks × price over the rows holding both as numbers; then
// the rows holding text in either, one by one.
void forEachHarvestTotal(Database &db, const PlantingKeyFilter &filter,
                         const std::function<void(PlantingKey planting, double sacks, double revenue)> &take);
void forEachTextHarvest(Database &db, const PlantingKeyFilter &filter,
                        const std::function<void(PlantingKey planting, const Value &sacks, const Value &price)> &take);

// Every plot row's code and area, in stored order.
void forEachPlotArea(Database &db, const std::function<void(const Value &plot, const Value &area)> &take);

// The rows of one table whose season (CODSFR) is exactly `season`, in stored order, each with its
// row key; with a filter, only those whose plot and crop match it (its season is not used).
class SeasonRowReader
{
public:
    SeasonRowReader(Database &db, const Table &table, const QString &season, const PlantingKeyFilter *filter = nullptr);
    ~SeasonRowReader();
    SeasonRowReader(const SeasonRowReader &) = delete;
    SeasonRowReader &operator=(const SeasonRowReader &) = delete;

    bool next();
    qint64 key() const;
    // A column's value, columns in the table's stored order.
    Value value(int column) const;

private:
    std::unique_ptr<Statement> m_statement;
};

// The seasons list's codes (TRL100), in stored order.
void forEachSeasonCode(Database &db, const std::function<void(const Value &code)> &take);
// Adds the season to the seasons list unless it is there.
void addSeasonCode(Database &db, const QString &season);
// How many rows of `table` name the season exactly.
int seasonRowCount(Database &db, const char *table, const QString &season);
// The distinct plot and crop pairs of the season's plantings, ordered by plot, then crop.
void forEachPlantingPair(Database &db, const QString &season,
                         const std::function<void(const Value &plot, const Value &crop)> &take);
// Every season but `except` that has plantings, in the stored order of each one's first planting.
QStringList seasonsWithPlantings(Database &db, const QString &except);
// Removes every row of `table` that names the season exactly. The caller holds the transaction.
void deleteSeasonRows(Database &db, const char *table, const QString &season);

} // namespace season
} // namespace store
