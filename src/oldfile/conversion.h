#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// The earlier version's Access file brought into the program's own: read once, written under a
// temporary name, synced and checked before it takes any name a person sees.
namespace oldfile {

// The name the original keeps beside the converted file.
inline constexpr const char *keptFileName = "TERRAL-anterior.mdb";

struct ConversionSummary {
    std::vector<std::pair<QString, qint64>> rows; // per table of ours, in the program's table order
    QStringList createdEmpty;  // tables ("TRL085") and columns ("TRL080.LIKTAL") the file lacked
    QStringList notConverted;  // what the file has beyond ours: tables, columns, queries, forms
    QString converted;         // the converted file
    QString kept;              // where the original was kept; empty when it stayed where it was
    // For a person, one line each: what became what, rows per table, what differed.
    QStringList lines(const QString &source) const;
};

// Told the table being converted and its rows so far, after each table and every few thousand rows.
using Progress = std::function<void(const QString &table, qint64 rows)>;

// Writes the converted database as destination, a name that must not exist yet. On failure
// nothing is left under destination and the original is untouched. Throws terral::Error.
ConversionSummary convertTo(const QString &jetFile, const QString &destination, const Progress &progress = {});

// Converts the file where it is: the original is kept beside it as "TERRAL-anterior.mdb" (a name
// already taken gets a number), then the converted file takes the original's name. Killed at any
// moment, the original's name holds either the original or the whole converted file.
ConversionSummary convertInPlace(const QString &jetFile, const Progress &progress = {});

// The first free name for the kept original in folder: "TERRAL-anterior.mdb", "TERRAL-anterior-2.mdb", ...
QString freeKeptName(const QString &folder);

} // namespace oldfile
