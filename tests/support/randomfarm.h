#pragma once
#include <QtGlobal>

namespace store {
class Database;
}

// A farm of random rows in every table, written through the store's row writer, so it can be
// put in any engine. Plots, crops and seasons come from short lists, so plantings, inputs and
// harvests meet in the reports; texts carry accents, quotes, '%' and '_' up to their column's
// width; numbers have fractions, zeros and negatives; dates come with and without a time of day;
// every column is sometimes empty, and texts are sometimes the empty text rather than nothing.
namespace farmfixture {

void fillRandomFarm(store::Database &db, quint32 seed, int rowsPerTable);

} // namespace farmfixture
