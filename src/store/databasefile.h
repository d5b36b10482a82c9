#pragma once
#include <QString>
#include <QStringList>

// A database file looked at from outside, without opening it as the program's store:
// what the companion tool checks and copies.
namespace store::databasefile {

struct Inspection {
    QStringList problems; // one line each; empty when the file is sound
    bool readOnly = false; // the file or its folder cannot be written by this user
    QString interrupted;   // the file's own journal of a post cut short: recovered on the next open
};

// Checks a file without changing it, without applying a journal found beside it and without
// leaving one behind: kind of file, integrity, every table and column, objects of its own.
Inspection inspect(const QString &path);

// Writes a consistent copy of source to a destination that does not exist yet: in one step
// under a read transaction, into a temporary file in the destination's folder that is renamed
// when whole. On failure nothing is left under the destination's name; the leftovers of an earlier
// copy to the same destination that was killed are removed first. Throws terral::Error.
void copy(const QString &source, const QString &destination);

} // namespace store::databasefile
