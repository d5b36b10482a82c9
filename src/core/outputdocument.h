#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace terral {

class DocumentFile;

// Where a document's lines go as they are composed.
class LineSink
{
public:
    virtual ~LineSink() = default;
    virtual void append(const QString &line) = 0;
    // A line of plain ASCII, as a document's markup is: a stream copies its bytes as they are.
    virtual void appendAscii(QLatin1String line) { append(QString(line)); }
};

// Thrown by work told to stop: whatever it was writing is dropped uncommitted, the earlier file kept.
struct WorkStopped {};

// Passes lines on to another sink, asking `carryOn` every so many lines; throws WorkStopped when
// it answers false.
class StoppableSink : public LineSink
{
public:
    StoppableSink(LineSink &out, std::function<bool()> carryOn) : m_out(out), m_carryOn(std::move(carryOn)) {}
    void append(const QString &line) override
    {
        ask();
        m_out.append(line);
    }
    void appendAscii(QLatin1String line) override
    {
        ask();
        m_out.appendAscii(line);
    }

private:
    void ask()
    {
        if ((m_lines++ & 255) == 0 && m_carryOn && !m_carryOn())
            throw WorkStopped();
    }
    LineSink &m_out;
    std::function<bool()> m_carryOn;
    int m_lines = 0;
};

// The lines of a document kept in memory: small documents, the printed report, tests.
class LineBuffer : public LineSink
{
public:
    void clear() { m_lines.clear(); }
    void append(const QString &line) override { m_lines.append(line); }
    const QStringList &lines() const { return m_lines; }
    int size() const { return int(m_lines.size()); }

private:
    QStringList m_lines;
};

namespace document {
constexpr const char *html = "REL_HTML.HTML";
constexpr const char *csv = "REL_EXCEL.CSV";
constexpr const char *mapLink = "Talhao_local.html";

// Windows-1252 bytes; a character the code page cannot hold becomes "?".
QByteArray toWindows1252(const QString &text);
// Writes every line followed by CR LF, in Windows-1252, replacing the file whole once every byte
// is on the disk (through services().documents). A failed write, flush, sync or rename throws
// terral::Error "Cannot create file "%s". %s" with the system's reason and leaves any earlier
// file as it was.
void save(const LineBuffer &buffer, const QString &fileName);
// Throws the refusal naming what stands under a document's name when it is not a plain file (a
// link, a FIFO, a socket, a device): every document is checked so before it is begun.
void refuseForeignName(const QString &fileName);
// Hands the bare file name to the desktop opener and tells the status line where the document is;
// when no program opens it, a message says so and names the folder.
void open(const QString &fileName);
} // namespace document

// A document written as it is composed, so that memory does not grow with it: each line is
// encoded in Windows-1252 and written, CR LF ended, under a temporary name (through
// services().documents). commit() makes it take the place of the earlier file once every byte is
// on the disk; a stream dropped before that, by a failure of its own or of the composer, leaves the
// earlier file as it was. A failed step throws terral::Error "Cannot create file "%s". %s".
class DocumentStream : public LineSink
{
public:
    explicit DocumentStream(const QString &fileName);
    ~DocumentStream() override;
    DocumentStream(const DocumentStream &) = delete;
    DocumentStream &operator=(const DocumentStream &) = delete;

    void append(const QString &line) override;
    void appendAscii(QLatin1String line) override;
    // Every byte on the disk under the temporary name; commit() then only puts the document in
    // place: for one finished on a worker and put in place by the window once it has looked.
    void finishWriting();
    void commit();
    int lineCount() const { return m_lines; }

private:
    [[noreturn]] void fail();
    void writeBlock();

    QString m_shownName;
    std::unique_ptr<DocumentFile> m_file;
    QByteArray m_block;
    qsizetype m_used = 0;
    int m_lines = 0;
    bool m_written = false;
    bool m_done = false;
};

} // namespace terral
