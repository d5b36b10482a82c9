/*
 * Copies a SQLite farm file into a Jet-format file through JetWriter. Each store table, in schema
 * order, becomes a Jet table whose column types come from jetColumn. Rows are read with SQLite in
 * rowid order and turned into cells by cellOf: dates become day counts, Money columns become
 * scaled integers, other numbers become doubles, counts become 64-bit integers, and everything
 * else becomes text.
 */
#include "jetfarm.h"
#include <QDateTime>
#include <QFile>
#include <sqlite3.h>
#include <cmath>
#include <stdexcept>

namespace jetfixture {

Column jetColumn(const store::Column &c)
{
    const QString name = QLatin1String(c.name);
    switch (c.kind) {
    case store::Kind::Text: return {name, Type::Text, c.width};
    case store::Kind::LongText: return {name, Type::Memo};
    case store::Kind::Date: return {name, Type::DateTime};
    // Number columns whose names begin with "CUS" become Money; all other Number columns become
    // Double.
    case store::Kind::Number: return {name, name.startsWith(QLatin1String("CUS")) ? Type::Money : Type::Double};
    case store::Kind::Quantity: return {name, Type::Double};
    case store::Kind::Count: return {name, Type::Long};
    }
    // This is reached only for a kind value outside the switch's cases; such a column is written
    // as text 50 wide.
    return {name, Type::Text, 50};
}

std::vector<Column> jetColumns(const store::Table &t)
{
    std::vector<Column> out;
    for (const store::Column &c : t.columns)
        out.push_back(jetColumn(c));
    return out;
}

namespace {

Cell cellOf(sqlite3_stmt *st, int c, const store::Column &column)
{
    // SQL NULL becomes an empty Cell, which the writer leaves unset in the row's presence mask.
    if (sqlite3_column_type(st, c) == SQLITE_NULL)
        return Cell();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
    switch (column.kind) {
    case store::Kind::Date: {
        // Texts longer than 10 characters carry a time; for example, "2024-03-05 14:30:00" becomes
        // JetWriter::days(2024, 3, 5, 14, 30, 0).
        const QDateTime when = QDateTime::fromString(
            text, text.size() > 10 ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
        if (!when.isValid())
            throw std::runtime_error("a date the earlier version could not hold: " + text.toStdString());
        return Cell(JetWriter::days(when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                                    when.time().minute(), when.time().second()));
    }
    case store::Kind::Number:
    case store::Kind::Quantity:
        // Costs were Currency there: ten-thousandths, exact.
        if (jetColumn(column).type == Type::Money)
            return Cell(qint64(std::llround(sqlite3_column_double(st, c) * 10000)));
        return Cell(sqlite3_column_double(st, c));
    case store::Kind::Count: return Cell(qint64(sqlite3_column_int64(st, c)));
    // Text and LongText columns are passed through as the column's text.
    default: return Cell(text);
    }
}

} // namespace

int writeFarmAsJet(const QString &farmFile, const QString &jetFile)
{
    sqlite3 *db = nullptr;
    // The farm is opened read-only, so it is never changed; the handle is closed even when opening
    // fails, because sqlite3_open_v2 can still hand one back.
    if (sqlite3_open_v2(QFile::encodeName(farmFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the farm " + farmFile.toStdString());
    }
    int rows = 0;
    // The nested handlers finalize the statement and close the database before passing any
    // exception on.
    try {
        JetWriter w(jetFile);
        for (const store::Table &t : store::schema::tables()) {
            const int table = w.addTable(QLatin1String(t.name), jetColumns(t));
            sqlite3_stmt *st = nullptr;
            // ORDER BY rowid keeps the rows in the file's own order.
            const QByteArray sql = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t.name)).toUtf8();
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
            try {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    std::vector<Cell> cells;
                    // Result column i is paired with schema column i, so each table's SQL columns
                    // must be in the schema's order.
                    for (size_t i = 0; i < t.columns.size(); ++i)
                        cells.push_back(cellOf(st, int(i), t.columns[i]));
                    w.addRow(table, cells);
                    ++rows;
                }
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            sqlite3_finalize(st);
        }
        // finish writes the catalog, the usage maps, the definition pages and the header page;
        // without it the file has no header.
        w.finish();
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    // The count covers the rows of every table together.
    return rows;
}

} // namespace jetfixture
