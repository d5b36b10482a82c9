#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace store {
class Database;
}

namespace terral::farm {

// Rows written per table, in schema order.
using TableCounts = std::vector<std::pair<QString, int>>;

// One copy of the farm holds this many rows in its largest table (TRL170); --escala multiplies it.
constexpr int largestTableRows = 125;

// Writes the demo farm into an empty database in one transaction: the property and the lists
// once, then `scale` copies of the plots with their occurrences, plantings, inputs and results.
// The same scale always gives the same rows.
TableCounts writeDemoFarm(store::Database &db, int scale);

} // namespace terral::farm
