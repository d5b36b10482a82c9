#pragma once
#include <functional>
#include <QString>
#include <QStringList>
#include <array>

namespace store { class Database; }

// Plans the next season from this one: the plantings of a season, with their input plans,
// copied under another season code; and takes such a copy back while it is as it was written.
namespace terral::seasoncopy {

// The input tables in the order the copy writes them: seeds, fertilisers, pesticides, diesel.
constexpr int inputKinds = 4;

struct Request {
    QString source;   // the season copied, exactly
    QString target;   // the season written; blanks around it do not count
    int years = 1;    // dates move forward by whole years; 29/02 becomes 28/02 where the year has none
    QString plot;     // filters as the economics page applies them: anywhere in the text, any case
    QString crop;
    bool withCancelled = false; // inputs "Cancelado" copied too (as "Planejado")
};

struct Outcome {
    int plantings = 0;
    int inputs = 0;
    // Inputs "Cancelado" of the copied plantings, per kind: left out, or copied with withCancelled.
    std::array<int, inputKinds> cancelled{};
    // "plot / crop" of copied plantings whose key the target season already has.
    QStringList existing;
    int cancelledTotal() const;
};

// The farm's seasons as the seasons list holds them (TRL100, in stored order).
QStringList seasons(store::Database &db);

// The target trimmed, or terral::Error naming what is expected when it is empty or does not look
// like the farm's seasons: a year, or two years joined by "/", written as the list writes them
// ("2024/2025" where the list has "2023/2024", "24/25" where it has "23/24").
QString checkedTarget(store::Database &db, const QString &target);

// What a copy would write, changing nothing.
Outcome preview(store::Database &db, const Request &request);

// Copies in one transaction: plantings (dates moved), the inputs of their keys (dates moved,
// situation "Planejado", costs, quantities and suppliers kept; "Cancelado" ones only on request),
// the season added to TRL100 when missing; harvest results are not copied. Refuses with
// terral::Error, changing nothing, when the target is not a season (checkedTarget) or the source
// itself, when nothing matches, or when a key exists in the target. `carryOn` is asked between the
// tables and before the commit; false throws WorkStopped, the transaction rolled back.
Outcome copy(store::Database &db, const Request &request, const std::function<bool()> &carryOn = {});

struct Undone {
    QString source;
    int years = 0;
    int plantings = 0;
    int inputs = 0;
};

// Takes back the copy that made the target season, in one transaction: its plantings and inputs
// are removed, the season stays in TRL100. Nothing records a copy: the target's rows must be
// exactly what copying another season would write today (every planting of the target's keys, their
// inputs with or without the cancelled ones, dates moved by the same years, no harvest). Otherwise
// terral::Error names the first row that differs and nothing is removed. `carryOn` is asked between
// the steps (each table read, each season weighed, each table emptied) and before the commit;
// false throws WorkStopped, the transaction rolled back: nothing is removed.
Undone undo(store::Database &db, const QString &target, const std::function<bool()> &carryOn = {});

} // namespace terral::seasoncopy
