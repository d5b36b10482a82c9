#pragma once
#include "store/schema.h"

namespace store {

class Database;

// Every row of the table, counted in the file: what a copy or a conversion checks it wrote.
qint64 rowCount(Database &db, const Table &table);

} // namespace store
