#pragma once
#include <QString>

namespace store {

class Database;

// The rows that name a season: what stays behind when the season leaves the seasons list.
struct SeasonUse {
    int plantings = 0; // TRL140
    int inputs = 0;    // TRL150 to TRL180
    int harvests = 0;  // TRL200
    int total() const { return plantings + inputs + harvests; }
};

// Counted on the season's code exactly, through the planting-key indexes.
SeasonUse seasonUse(Database &db, const QString &season);

} // namespace store
