/*
 * Wraps the default SQLite VFS so that reads, writes, syncs and truncates of every file it opens
 * pass through one shared counter, which, once armed, fails calls of one kind from a chosen index
 * on with a chosen error code. installFaultVfs must run before the connections to be watched are
 * opened, because it registers the wrapper as the default. arm, count and clear then reset or
 * change the shared counters, and calls and struck report on them. Every other file method is
 * handed straight to the wrapped file.
 */
#include "faultvfs.h"
#include <array>
#include <cstddef>
#include <sqlite3.h>

namespace faults {

namespace {

// Laid out inside the one block of szOsFile bytes SQLite allocates per file: this header first,
// then the wrapped VFS's own file right after it, which real points at.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file *real;
};

// Null until installFaultVfs runs; being set is also what makes later installFaultVfs calls return
// at once.
sqlite3_vfs *plain = nullptr;
sqlite3_vfs wrapper;
sqlite3_io_methods methods;

bool counting = false;
Call target = Call::Read;
int failFromCall = -1; // -1: never fail
int failCode = SQLITE_IOERR;
bool hit = false;
// One count per Call kind, indexed by the enum's value, so its size must match the four kinds.
std::array<int, 4> counted{};

sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<FaultFile *>(f)->real; }

// True when this call must fail.
bool strike(Call call)
{
    if (!counting)
        return false;
    // Every kind is counted while counting is on, failed or not, so calls() gives totals; n is
    // this call's zero-based index, e.g. with failFromCall 2 the third write and every write after
    // it fail.
    const int n = counted[std::size_t(call)]++;
    if (call != target || failFromCall < 0 || n < failFromCall)
        return false;
    hit = true;
    return true;
}

int faultClose(sqlite3_file *f)
{
    sqlite3_file *r = real(f);
    return r->pMethods->xClose(r);
}

int faultRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (strike(Call::Read))
        return failCode;
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}

int faultWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (strike(Call::Write))
        return failCode;
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}

int faultTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    if (strike(Call::Truncate))
        return failCode;
    return real(f)->pMethods->xTruncate(real(f), size);
}

int faultSync(sqlite3_file *f, int flags)
{
    if (strike(Call::Sync))
        return failCode;
    return real(f)->pMethods->xSync(real(f), flags);
}

int faultFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int faultLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int faultUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int faultCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int faultFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int faultSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int faultDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int faultShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int faultShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void faultShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int faultShmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

// Puts the wrapped file just past the header. base.pMethods stays null unless the wrapped open set
// its own methods, and SQLite calls xClose only on a file whose pMethods is set, so a failed open
// is never closed through faultClose.
int faultOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = reinterpret_cast<FaultFile *>(file);
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->base.pMethods = nullptr;
    const int rc = plain->xOpen(plain, name, f->real, flags, outFlags);
    if (f->real->pMethods)
        f->base.pMethods = &methods;
    return rc;
}

} // namespace

void installFaultVfs()
{
    if (plain)
        return;
    plain = sqlite3_vfs_find(nullptr);
    // A copy of every field of the default, so calls not wrapped here, such as xDelete and
    // xAccess, go straight to it; only the name, the file size and xOpen differ.
    wrapper = *plain;
    wrapper.zName = "terral-faults";
    wrapper.szOsFile = int(sizeof(FaultFile)) + plain->szOsFile;
    wrapper.xOpen = faultOpen;
    // Cleared because registering links the VFS into SQLite's own list.
    wrapper.pNext = nullptr;

    // Version 2: no memory-mapped reads, so that every read goes through xRead.
    methods = sqlite3_io_methods{};
    methods.iVersion = 2;
    methods.xClose = faultClose;
    methods.xRead = faultRead;
    methods.xWrite = faultWrite;
    methods.xTruncate = faultTruncate;
    methods.xSync = faultSync;
    methods.xFileSize = faultFileSize;
    methods.xLock = faultLock;
    methods.xUnlock = faultUnlock;
    methods.xCheckReservedLock = faultCheckReservedLock;
    methods.xFileControl = faultFileControl;
    methods.xSectorSize = faultSectorSize;
    methods.xDeviceCharacteristics = faultDeviceCharacteristics;
    methods.xShmMap = faultShmMap;
    methods.xShmLock = faultShmLock;
    methods.xShmBarrier = faultShmBarrier;
    methods.xShmUnmap = faultShmUnmap;
    // The 1 makes it the default, so every later open that names no VFS goes through it;
    // plainVfsName names the one to bypass it.
    sqlite3_vfs_register(&wrapper, 1);
}

const char *plainVfsName() { return plain ? plain->zName : nullptr; }

// Counts and the hit flag are reset before counting starts, so call indexes run from this arm.
void arm(Call call, int failFrom, int errorCode)
{
    counted = {};
    target = call;
    failFromCall = failFrom;
    failCode = errorCode;
    hit = false;
    counting = true;
}

// A failFrom of -1 never passes the test in strike, so every call is counted and none fails.
void count() { arm(Call::Read, -1, SQLITE_IOERR); }

// Counting stops but counted keeps its values, so calls() still reports them until the next arm.
void clear()
{
    counting = false;
    failFromCall = -1;
}

int calls(Call call) { return counted[std::size_t(call)]; }

bool struck() { return hit; }

} // namespace faults
