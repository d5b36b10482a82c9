#include "core/services.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terral {

namespace {
class NoOpener : public DesktopOpener
{
public:
    bool open(const QString &) override { return true; }
};

class NoStatusLine : public StatusLine
{
public:
    void documentWritten(const QString &) override {}
};

class StderrMessages : public Messages
{
public:
    void error(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(errorBoxText(text))); }
    void inform(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool confirm(const QString &, const QString &) override { return false; }
    Answer ask(const QString &) override { return Cancel; }
};

class SystemClock : public Clock
{
public:
    QDate today() override { return QDate::currentDate(); }
};

class NoFiles : public FileChooser
{
public:
    QString choosePicture(QWidget *, const QString &) override { return QString(); }
    QString chooseSpreadsheet(QWidget *) override { return QString(); }
};

int syncDescriptor(int fd)
{
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Written under a new name of its own in the document's folder and renamed over the document
// once every byte is on the disk. The rename replaces the name itself: whatever stands there (a link
// put in the way included) is replaced, never written through, and nothing outside the folder is
// touched.
class SavedDocument : public DocumentFile
{
public:
    explicit SavedDocument(const QString &fileName) : m_name(QFileInfo(fileName).absoluteFilePath()) {}
    ~SavedDocument() override { cancel(); }

    bool open() override
    {
        const QByteArray name = QFile::encodeName(m_name);
        struct stat existing {};
        const bool exists = ::lstat(name.constData(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFULL, 36);
            // O_EXCL never opens what is already there, a link included.
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                break;
            if (errno != EEXIST)
                return fail(errno);
        }
        if (m_fd < 0)
            return fail(EEXIST);
        // The document keeps the permissions the earlier one was given.
        if (exists && S_ISREG(existing.st_mode))
            (void)::fchmod(m_fd, existing.st_mode & 07777);
        return true;
    }
    bool write(const char *data, qint64 size) override
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            if (n == 0)
                return fail(ENOSPC);
            data += n;
            size -= n;
        }
        return true;
    }
    bool flush() override { return m_fd >= 0; } // nothing is held back: every write goes to the system
    bool sync() override { return syncDescriptor(m_fd) == 0 || fail(errno); }
    bool commit() override
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return fail(errno);
        if (::rename(m_temporary.constData(), QFile::encodeName(m_name).constData()) != 0)
            return fail(errno);
        m_temporary.clear();
        // The new name lives in the folder: without this a crash may bring the earlier file back.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_name).absolutePath());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return true; // nothing to sync through; the file itself is on the disk
        const bool synced = syncDescriptor(dir) == 0 || errno == EINVAL;
        if (!synced)
            m_reason = qt_error_string(errno);
        ::close(dir);
        return synced;
    }
    void cancel() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
    QString errorString() const override { return m_reason; }

private:
    bool fail(int error)
    {
        m_reason = qt_error_string(error);
        return false;
    }

    QString m_name;
    QByteArray m_temporary;
    int m_fd = -1;
    QString m_reason;
};

class DiskDocuments : public DocumentStorage
{
public:
    std::unique_ptr<DocumentFile> create(const QString &fileName) override
    {
        return std::make_unique<SavedDocument>(fileName);
    }
};
} // namespace

std::unique_ptr<Clock> systemClock() { return std::make_unique<SystemClock>(); }

Services &services()
{
    static Services s{std::make_unique<NoOpener>(), std::make_unique<StderrMessages>(),
                      systemClock(), std::make_unique<NoFiles>(),
                      std::make_unique<DiskDocuments>(), std::make_unique<NoStatusLine>()};
    return s;
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace terral
