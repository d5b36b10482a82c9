#pragma once
#include "jetwriter.h"
#include "store/schema.h"
#include <QString>
#include <vector>

// A farm file of ours written again as the earlier version kept it: the same tables, columns of
// the kinds the earlier version used, the rows in the file's order. Read with SQLite itself, not
// with the store, so the store's reading is not what is being compared.
namespace jetfixture {

Column jetColumn(const store::Column &c);
std::vector<Column> jetColumns(const store::Table &t);
// Returns the number of rows written; throws std::runtime_error when the farm cannot be read.
int writeFarmAsJet(const QString &farmFile, const QString &jetFile);

} // namespace jetfixture
