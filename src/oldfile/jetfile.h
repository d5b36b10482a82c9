#pragma once
#include <QString>

// The earlier version's data file: an Access (Jet) database, recognised by its first page.
namespace oldfile {

enum class JetKind { None, Jet3, Jet4, Ace };

// What the header of the file at path says it is; None for anything else, a missing file included.
JetKind jetKind(const QString &path);
// "Access 97 (Jet 3)" and the like, for messages.
QString describe(JetKind kind);

// A database password or an encoded file: Access keeps both in the first page. The earlier version
// never set either, so a file with one is not its own and is not read.
enum class JetLock { None, Password, Encoded };
JetLock jetLock(const QString &path);

} // namespace oldfile
