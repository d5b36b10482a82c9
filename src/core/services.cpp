#include "core/services.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace terral {

namespace {
class NoOpener : public DesktopOpener
{
public:
    void open(const QString &) override {}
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
};

int syncDescriptor(int fd)
{
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// QSaveFile keeps small writes in its own buffer, so a full disk shows only when that buffer is
// flushed, and its commit() neither reports a failed flush nor looks at the sync's answer: every
// step is checked here instead.
class SavedDocument : public DocumentFile
{
public:
    explicit SavedDocument(const QString &fileName) : m_file(fileName) {}

    bool open() override { return m_file.open(QIODevice::WriteOnly); }
    bool write(const char *data, qint64 size) override
    {
        errno = 0;
        return noteFailure(m_file.write(data, size) == size && m_file.error() == QFileDevice::NoError);
    }
    bool flush() override
    {
        errno = 0;
        return noteFailure(m_file.flush() && m_file.error() == QFileDevice::NoError);
    }
    bool sync() override
    {
        if (syncDescriptor(m_file.handle()) == 0)
            return true;
        m_reason = qt_error_string(errno);
        return false;
    }
    bool commit() override
    {
        if (!m_file.commit())
            return false;
        // The new name lives in the folder: without this a crash may bring the earlier file back.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_file.fileName()).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return true; // nothing to sync through; the file itself is on the disk
        const bool synced = syncDescriptor(fd) == 0 || errno == EINVAL;
        if (!synced)
            m_reason = qt_error_string(errno);
        ::close(fd);
        return synced;
    }
    void cancel() override { m_file.cancelWriting(); }
    QString errorString() const override {  return m_reason.isEmpty() ? m_file.errorString() : m_reason; }

private:
    // A write cut short (the disk filled up half-way) leaves QSaveFile with no reason to give;
    // the system's own is still in errno.
    bool noteFailure(bool ok)
    {
        if (!ok && errno != 0)
            m_reason = qt_error_string(errno);
        return ok;
    }

    QSaveFile m_file;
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
                      std::make_unique<DiskDocuments>()};
    return s;
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace terral
