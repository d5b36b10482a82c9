#pragma once

// An SQLite VFS that wraps the default one and makes a chosen kind of file call fail, as
// SQLite's own I/O-error tests do: counting starts when armed, and from the n-th call of that
// kind on (0 = the first) every such call fails until the fault is cleared.
namespace faults {

enum class Call { Read, Write, Sync, Truncate };

// Registers the VFS as the process's default; later calls do nothing.
void installFaultVfs();
// The name of the wrapped VFS, for connections that must not be counted nor failed.
const char *plainVfsName();

void arm(Call call, int failFrom, int errorCode);
// Counts calls of every kind without failing any.
void count();
void clear();
int calls(Call call);
bool struck(); // a call failed since the last arm

} // namespace faults
