/*
 * Turns the earlier version's Access file into the program's own database without ever showing a
 * half-written file. writeTemporary checks that the folder is writable, clears leftovers and
 * builds the database under a hidden temporary name. writeConverted copies every schema table
 * through JetReader, compares row counts twice and inspects the finished file. Only then does
 * convertTo or convertInPlace give the file a visible name, by link or rename, and sync the
 * folder. Every failure path removes the temporary and its companion files before rethrowing, and
 * systemError turns errno values into terral::Error codes.
 */
#include "oldfile/conversion.h"
#include "oldfile/jetreader.h"
#include "core/error.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/databasefile.h"
#include "store/rowwriter.h"
#include "store/schema.h"
#include "store/tablecount.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace oldfile {

namespace msg = terral::messages;

namespace {

// Progress is reported whenever the running row count is a multiple of this, so a 12000-row table
// reports at 5000 and 10000, then its final 12000.
constexpr qint64 progressEvery = 5000;

QString shown(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The error for a failed system call on path, by what errno says.
terral::Error systemError(const QString &path, int error)
{
    const QString file = shown(path);
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return terral::Error(terral::Error::Code::ReadOnly, msg::databaseReadOnly(file));
    case ENOSPC:
    case EDQUOT: return terral::Error(terral::Error::Code::DiskFull, msg::diskFull(file));
    default: return terral::Error(terral::Error::Code::Io, msg::ioError(file));
    }
}

void syncPath(const QString &path, bool folder)
{
    const QByteArray local = QFile::encodeName(path);
    // A folder is opened with O_DIRECTORY so that its entries, and thereby a name just added to
    // it, can be flushed with fsync.
    const int fd = ::open(local.constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw systemError(path, errno);
    const int result = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result != 0 && !(folder && error == EINVAL)) // some file systems cannot sync a folder
        throw systemError(path, error);
}

QString temporaryName(const QString &destination)
{
    const QFileInfo info(destination);
    // The leading dot hides the temporary, e.g. /dados/TERRAL.mdb is built as
    // /dados/.TERRAL.mdb.convertendo. It stays in the same folder because link and rename work
    // only within one file system.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".convertendo");
}

// Reads every table of ours from the Jet file into a new database at path.
ConversionSummary writeConverted(const QString &jetFile, const QString &path, const Progress &progress)
{
    JetReader reader(jetFile);
    ConversionSummary summary;
    // Tables the schema does not know, and queries, forms and other objects, are listed as not
    // converted rather than refused.
    for (const QString &table : reader.tables())
        if (!store::schema::table(table))
            summary.notConverted << table;
    summary.notConverted << reader.otherObjects();

    auto db = store::Database::create(path);
    std::vector<qint64> readRows;
    {
        store::Transaction transaction(*db);
        for (const store::Table &table : store::schema::tables()) {
            const QString name = QLatin1String(table.name);
            const std::vector<JetColumn> columns = reader.columns(name);
            // A schema table missing from the file is still created, recorded with zero rows, and
            // readRows is not called for it.
            if (columns.empty()) {
                summary.createdEmpty << name;
                summary.rows.emplace_back(name, 0);
                readRows.push_back(0);
                continue;
            }
            // fileColumns maps each schema column, in schema order, to its index in the file, or
            // to -1 when the file lacks it; readRows writes null for those.
            std::vector<int> fileColumns;
            for (const store::Column &ours : table.columns) {
                int found = -1;
                // Names match case-insensitively and the first match wins.
                for (size_t i = 0; i < columns.size() && found < 0; ++i)
                    if (columns[i].name.compare(QLatin1String(ours.name), Qt::CaseInsensitive) == 0)
                        found = int(i);
                if (found < 0) {
                    summary.createdEmpty << name + QLatin1Char('.') + QLatin1String(ours.name);
                } else {
                    // A column that is present but of a kind ours cannot hold stops the whole
                    // conversion instead of being skipped.
                    const QString why = JetReader::kindMismatch(columns[size_t(found)].type, ours);
                    if (!why.isEmpty())
                        throw terral::Error(terral::Error::Code::InvalidValue,
                                            msg::oldFileColumnRefused(name, QLatin1String(ours.name), why));
                }
                fileColumns.push_back(found);
            }
            for (const JetColumn &c : columns)
                if (table.indexOf(c.name) < 0)
                    summary.notConverted << name + QLatin1Char('.') + c.name;

            store::RowWriter writer(*db, table);
            const qint64 rows = reader.readRows(table, fileColumns, [&](std::vector<store::Value> &values) {
                writer.write(values);
                if (progress && writer.rowsWritten() % progressEvery == 0)
                    progress(name, writer.rowsWritten());
            });
            // The rows actually delivered must equal the count the table definition declares; any
            // difference is reported as damage.
            const qint64 declared = reader.declaredRows(name);
            if (rows != declared)
                throw terral::Error(terral::Error::Code::Damaged, msg::oldFileCountDiffers(name, declared, rows));
            if (progress)
                progress(name, rows);
            summary.rows.emplace_back(name, rows);
            readRows.push_back(rows);
        }
        // Committed only after every table has been read and its count checked.
        transaction.commit();
    }
    // The tables are counted again in the written database. readRows was filled in the same schema
    // order, so readRows[i] belongs to tables()[i].
    for (size_t i = 0; i < store::schema::tables().size(); ++i) {
        const store::Table &table = store::schema::tables()[i];
        const qint64 written = store::rowCount(*db, table);
        if (written != readRows[i])
            throw terral::Error(terral::Error::Code::Damaged,
                                msg::oldFileCountDiffers(QLatin1String(table.name), readRows[i], written));
    }
    // The database is closed before fsync and inspection, so what it wrote is in the file being
    // synced and checked.
    db.reset();
    syncPath(path, false);
    const store::databasefile::Inspection check = store::databasefile::inspect(path);
    if (!check.problems.isEmpty())
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileCheckFailed(shown(path), check.problems.first()));
    return summary;
}

ConversionSummary writeTemporary(const QString &jetFile, const QString &temporary, const Progress &progress)
{
    // A disk mounted read-only refuses even root; said before anything is read, in the folder's words.
    const QString folder = QFileInfo(temporary).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        const int error = errno;
        if (error == EROFS || error == EACCES || error == EPERM)
            throw terral::Error(terral::Error::Code::ReadOnly, msg::oldFileFolderReadOnly(shown(folder)));
        throw systemError(folder, error);
    }
    removeWithCompanions(temporary); // what a conversion that was killed left
    try {
        return writeConverted(jetFile, temporary, progress);
    } catch (...) {
        removeWithCompanions(temporary);
        throw;
    }
}

} // namespace

QStringList ConversionSummary::lines(const QString &source) const
{
    QStringList out;
    out << msg::oldFileConverted(shown(source), shown(converted));
    for (const auto &[table, count] : rows)
        out << msg::oldFileTableRows(table, count);
    if (!createdEmpty.isEmpty())
        out << msg::oldFileCreatedEmpty(createdEmpty);
    if (!notConverted.isEmpty())
        out << msg::oldFileNotConverted(notConverted);
    if (!kept.isEmpty())
        out << msg::oldFileKeptAs(shown(kept));
    return out;
}

QString freeKeptName(const QString &folder)
{
    const QDir dir(folder);
    QString name = QString::fromLatin1(keptFileName);
    // A dangling symlink is not reported by QFileInfo::exists yet still takes the name, so it is
    // checked separately. With TERRAL-anterior.mdb and TERRAL-anterior-2.mdb taken, the result is
    // TERRAL-anterior-3.mdb.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink(); ++n)
        name = QStringLiteral("TERRAL-anterior-%1.mdb").arg(n);
    return dir.filePath(name);
}

ConversionSummary convertTo(const QString &jetFile, const QString &destination, const Progress &progress)
{
    // The symlink check also catches a dangling link at destination, which exists() alone misses.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        throw terral::Error(terral::Error::Code::General, msg::copyDestinationExists(shown(destination)));
    const QString temporary = temporaryName(destination);
    ConversionSummary summary = writeTemporary(jetFile, temporary, progress);
    // A link refuses a name that appeared meanwhile, where a rename would replace it.
    if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int error = errno;
        removeWithCompanions(temporary);
        if (error == EEXIST)
            throw terral::Error(terral::Error::Code::General, msg::copyDestinationExists(shown(destination)));
        throw systemError(destination, error);
    }
    // After the link, the converted file has two names. Dropping the temporary leaves only
    // destination, and syncing the folder makes that entry durable.
    QFile::remove(temporary);
    syncPath(QFileInfo(destination).absolutePath(), true);
    summary.converted = destination;
    return summary;
}

ConversionSummary convertInPlace(const QString &jetFile, const Progress &progress)
{
    const QString folder = QFileInfo(jetFile).absolutePath();
    const QString temporary = temporaryName(jetFile);
    ConversionSummary summary = writeTemporary(jetFile, temporary, progress);
    // The original gets its second name before the converted file takes its first: at every
    // moment the original's name holds one whole file.
    QString kept;
    // Another process may take the free name between freeKeptName and link, so EEXIST retries with
    // a fresh name, giving up after 102 tries.
    for (int attempt = 0;; ++attempt) {
        kept = freeKeptName(folder);
        if (::link(QFile::encodeName(jetFile).constData(), QFile::encodeName(kept).constData()) == 0)
            break;
        const int error = errno;
        if (error != EEXIST || attempt > 100) {
            removeWithCompanions(temporary);
            throw systemError(kept, error);
        }
    }
    // rename puts the converted file under the original's name in one step, while the original
    // stays reachable under kept.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(jetFile).constData()) != 0) {
        const int error = errno;
        // If the rename fails, the extra link is dropped, so the original is again under its one
        // name only.
        QFile::remove(kept);
        removeWithCompanions(temporary);
        throw systemError(jetFile, error);
    }
    syncPath(folder, true);
    summary.converted = jetFile;
    summary.kept = kept;
    return summary;
}

} // namespace oldfile
