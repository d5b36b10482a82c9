// Runs the in-place conversion of a folder's TERRAL.mdb and kills itself, as a power cut would,
// at the n-th write or sync the new file's engine makes; without n it counts them and finishes.
//   terral-oldfile-killdriver FOLDER [N]
// Prints "escritas N" when it finishes.
#include "oldfile/conversion.h"
#include "core/error.h"
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

namespace {

sqlite3_vfs *plain = nullptr;
sqlite3_vfs killing;
const sqlite3_io_methods *plainMethods = nullptr;
sqlite3_io_methods methods;
long long killAt = -1;
long long calls = 0;

void step()
{
    if (calls++ == killAt)
        std::raise(SIGKILL);
}

int write(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    step();
    return plainMethods->xWrite(f, data, amount, offset);
}

int sync(sqlite3_file *f, int flags)
{
    step();
    return plainMethods->xSync(f, flags);
}

int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    const int rc = plain->xOpen(plain, name, f, flags, outFlags);
    if (rc == SQLITE_OK && f->pMethods) {
        if (!plainMethods) {
            plainMethods = f->pMethods;
            methods = *plainMethods;
            methods.xWrite = write;
            methods.xSync = sync;
        }
        if (f->pMethods == plainMethods)
            f->pMethods = &methods;
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    if (argc > 2)
        killAt = QByteArray(argv[2]).toLongLong();
    plain = sqlite3_vfs_find(nullptr);
    killing = *plain;
    killing.zName = "matar";
    killing.xOpen = open;
    sqlite3_vfs_register(&killing, 1);
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    try {
        oldfile::convertInPlace(QStringLiteral("TERRAL.mdb"));
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("escritas %lld\n", calls);
    return 0;
}
