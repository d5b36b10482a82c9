#pragma once
#include "store/schema.h"
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace store {

class Database;

// Moving a farm's data between engines: a file into a server database, a server database into a
// new file. Each runs inside the callers' transactions and reads in windows of rows by key, so
// memory does not grow with the tables.
namespace tablecopy {

using Counts = std::vector<std::pair<QString, qint64>>; // table, rows

// Every table's rows, in key order, added to the same table of `to`. Throws terral::Error.
Counts copyRows(Database &from, Database &to);
Counts countRows(Database &db);
// The value texts of every row of every table, in key order, hashed: equal on two databases
// when a person sees the same rows in the same order.
QByteArray digest(Database &db);

// A server's copy into a file that does not exist yet, from one consistent snapshot: written
// under a temporary name in the destination's folder and renamed when whole; nothing is left
// under the destination's name on failure.
Counts serverToNewFile(Database &server, const QString &destination);

} // namespace tablecopy
} // namespace store
