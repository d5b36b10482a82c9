#pragma once
#include <QString>
#include <QStringList>

namespace store { class Database; }

// Plans the next season from this one: the plantings of a season, with their input plans,
// copied under another season code.
namespace terral::seasoncopy {

struct Request {
    QString source;   // the season copied, exactly
    QString target;   // the season written
    int years = 1;    // dates move forward by whole years; 29/02 becomes 28/02 where the year has none
    QString plot;     // filters as the economics page applies them: anywhere in the text, any case
    QString crop;
};

struct Outcome {
    int plantings = 0;
    int inputs = 0;
    // "plot / crop" of copied plantings whose key the target season already has.
    QStringList existing;
};

// What a copy would write, changing nothing.
Outcome preview(store::Database &db, const Request &request);

// Copies in one transaction: plantings (dates moved), every input of their keys (dates moved,
// situation "Planejado", costs, quantities and suppliers kept), the season added to TRL100 when
// missing; harvest results are not copied. Refuses with terral::Error, changing nothing, when the
// target is empty or the source itself, when nothing matches, or when a key exists in the target.
Outcome copy(store::Database &db, const Request &request);

} // namespace terral::seasoncopy
