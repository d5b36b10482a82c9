#pragma once
#include <QString>

// The earlier version's data file: an Access (Jet) database, recognised by its first page.
namespace oldfile {

enum class JetKind { None, Jet3, Jet4, Ace };

// What the header of the file at path says it is; None for anything else, a missing file included.
JetKind jetKind(const QString &path);
// "Access 97 (Jet 3)" and the like, for messages.
QString describe(JetKind kind);

} // namespace oldfile
