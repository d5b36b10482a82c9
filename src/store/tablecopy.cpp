/*
 * Copies, counts and hashes every schema table by reading rows in rowid windows, and builds a new
 * database file from a server out of those pieces. forEachRow is the one reader: copyRows hands
 * its rows to a RowStream per table, and digest hands them to a SHA-256 hash. serverToNewFile runs
 * the copy inside one read snapshot of the server, then compares the row counts and digests of
 * both sides before the file takes its final name.
 */
#include "store/tablecopy.h"
#include "core/error.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace store::tablecopy {

namespace {

constexpr int windowRows = 512;

// Each row of the table in key order, its values handed to `take`.
void forEachRow(Database &db, const Table &table, const std::function<void(const std::vector<Value> &)> &take)
{
    // Keyset paging: each query starts after the last rowid seen, so a window costs the same
    // however deep into the table it is.
    auto st = db.cached(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT %2")
                            .arg(QLatin1String(table.name))
                            .arg(windowRows));
    // The lowest possible key, so the first window starts at the table's first row whatever its
    // rowids are.
    qint64 after = std::numeric_limits<qint64>::min();
    // Reused for every row: `take` sees the values only during its call and must copy what it
    // keeps.
    std::vector<Value> values(table.columns.size());
    for (;;) {
        st->reset();
        st->bindKey(1, after);
        int rows = 0;
        while (st->step()) {
            after = st->key(0);
            for (size_t c = 0; c < values.size(); ++c)
                values[c] = st->value(int(c) + 1);
            take(values);
            ++rows;
        }
        // A short window is the last one. With 1030 rows the windows hold 512, 512 and 6 rows;
        // with exactly 1024 rows a third query returns none and ends the loop.
        if (rows < windowRows)
            return;
    }
}

} // namespace

Counts copyRows(Database &from, Database &to)
{
    Counts counts;
    for (const Table &t : schema::tables()) {
        RowStream rows(to, t);
        forEachRow(from, t, [&](const std::vector<Value> &values) { rows.write(values); });
        rows.finish();
        counts.emplace_back(QLatin1String(t.name), rows.rowsWritten());
    }
    return counts;
}

Counts countRows(Database &db)
{
    Counts counts;
    for (const Table &t : schema::tables()) {
        Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t.name)));
        // A query that yields no row counts as 0.
        counts.emplace_back(QLatin1String(t.name), st.step() ? st.value(0).i : 0);
    }
    return counts;
}

QByteArray digest(Database &db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Table &t : schema::tables()) {
        // The table's name goes in before its rows, so the same rows read under another table give
        // a different digest.
        hash.addData(QByteArray(t.name));
        forEachRow(db, t, [&](const std::vector<Value> &values) {
            for (size_t c = 0; c < values.size(); ++c) {
                // Values are hashed as their formatted text for the column's kind, not as stored
                // types.
                hash.addData(valuetext::format(t.columns[c].kind, values[c]).toUtf8());
                // One byte after each value and a different one after each row, so values that
                // merely run together, such as "ab","c" and "a","bc", hash differently.
                hash.addData(QByteArrayView("\x1f", 1));
            }
            hash.addData(QByteArrayView("\x1e", 1));
        });
    }
    return hash.result().toHex();
}

Counts serverToNewFile(Database &server, const QString &destination)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(destination).absoluteFilePath());
    // isSymLink also refuses a link whose target is missing, which exists() reports as absent.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw terral::Error(terral::Error::Code::NotOurs, terral::messages::databaseExists(shown));
    // The temporary file sits in the destination's own folder, so the final rename does not cross
    // file systems.
    const QString temporary = QFileInfo(destination).absoluteDir().filePath(
        QStringLiteral(".%1.parcial").arg(QFileInfo(destination).fileName()));
    // A temporary file and its journal left by an earlier failed run are removed before the new
    // one is created.
    QFile::remove(temporary);
    QFile::remove(temporary + QLatin1String("-journal"));
    Counts counts;
    try {
        auto file = Database::create(temporary);
        // One snapshot of the server for the whole copy.
        ReadTransaction snapshot(server);
        {
            // The copy is committed before any check, so the counts and digest below read what the
            // file really holds.
            Transaction t(*file);
            counts = copyRows(server, *file);
            t.commit();
        }
        // Both sides are still read inside the same server snapshot, so the comparison is not
        // upset by writes others make meanwhile.
        if (countRows(*file) != countRows(server))
            throw terral::Error(terral::messages::migrationCountsDiffer(shown));
        if (digest(*file) != digest(server))
            throw terral::Error(terral::messages::migrationContentsDiffer(shown));
        // The file's connection is closed before the rename, so nothing is still writing to it
        // when it takes the destination's name.
        file.reset();
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0)
            throw terral::Error(terral::Error::Code::Io, terral::messages::ioError(shown));
    } catch (...) {
        // On any failure the partial file and its journal go, and the error goes on unchanged.
        QFile::remove(temporary);
        QFile::remove(temporary + QLatin1String("-journal"));
        throw;
    }
    return counts;
}

} // namespace store::tablecopy
