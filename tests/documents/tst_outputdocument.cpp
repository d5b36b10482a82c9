/*
 * Qt Test cases for saving output documents and for the HTML and CSV helpers that fill them. Saves
 * go to a temporary working folder, encoded as Windows-1252 with CRLF line ends. The failure tests
 * check that the earlier document, the folder listing and the line buffer survive, and that the
 * reported message is messages::cannotCreateFile with the system's reason. Storage wrappers such
 * as CountingDocuments and FailingDocuments are in force while the object lives, so they must be
 * constructed before the save under test and outlive it. Failures come both from real system
 * limits (setrlimit, a tmpfs in a private mount namespace) and from injected ones.
 */
#include "fakes.h"
#include "core/messages.h"
#include "failingdocuments.h"
#include "fixture.h"
#include "core/htmlcsv.h"
#include "core/services.h"
#include "core/error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace terral;

// Qt Test runs the private slots in declaration order, and each _data slot supplies the rows for
// the slot of the same name.
class TstOutputDocument : public QObject
{
    Q_OBJECT
private slots:
    void savesWindows1252WithCrLf();
    void memoLineBreaksStayUnchanged();
    void encodingAtEveryPosition_data();
    void encodingAtEveryPosition();
    void streamWritesAsItGoesAndReplacesOnlyOnCommit_data();
    void streamWritesAsItGoesAndReplacesOnlyOnCommit();
    void failedSaveKeepsEarlierDocument_data();
    void failedSaveKeepsEarlierDocument();
    void failingDiskKeepsEarlierDocument_data();
    void failingDiskKeepsEarlierDocument();
    void fullDiskKeepsEarlierDocument();
    void nameTakenByAnythingButAFileIsRefused_data();
    void nameTakenByAnythingButAFileIsRefused();
    void savedDocumentKeepsItsPermissions();
    void openHandsTheBareName();
    void escape_data();
    void escape();
    void fragments();
    void csvField_data();
    void csvField();
    void errorBoxText_data();
    void errorBoxText();
};

void TstOutputDocument::savesWindows1252WithCrLf()
{
    testsupport::WorkFolder w;
    LineBuffer b;
    b.append(QStringLiteral("   <B><U>TALHÃO</U></B>"));
    b.append(QStringLiteral("Preço € – ok 漢"));
    b.append(QString());
    // The document is saved under document::html and read back as REL_HTML.HTML.
    document::save(b, QString::fromLatin1(document::html));
    // A character outside the code page becomes '?', and the empty line still gets its own CRLF.
    QCOMPARE(w.read(QStringLiteral("REL_HTML.HTML")),
             QByteArray("   <B><U>TALH\xC3O</U></B>\r\nPre\xE7o \x80 \x96 ok ?\r\n\r\n"));
}

// Documents saved to the disk, counting the bytes handed over before the file is committed.
class CountingDocuments : public testsupport::DocumentStorageWrapper
{
public:
    // Wraps the disk's own document file, so the bytes really reach the disk while they are
    // counted.
    std::unique_ptr<DocumentFile> create(const QString &fileName) override
    {
        return std::make_unique<File>(*this, diskFile(fileName));
    }
    // A running total over every file this wrapper creates. The test reads it while the stream is
    // still open.
    qint64 written = 0;

private:
    class File : public testsupport::ForwardingDocumentFile
    {
    public:
        File(CountingDocuments &owner, std::unique_ptr<DocumentFile> disk)
            : ForwardingDocumentFile(std::move(disk)), m_owner(owner)
        {
        }
        bool write(const char *data, qint64 size) override
        {
            // Counted before forwarding, so a write the disk refuses is counted as well.
            m_owner.written += size;
            return ForwardingDocumentFile::write(data, size);
        }

    private:
        CountingDocuments &m_owner;
    };
};

void TstOutputDocument::streamWritesAsItGoesAndReplacesOnlyOnCommit_data()
{
    QTest::addColumn<bool>("committed");
    QTest::addColumn<QString>("line"); // written 40,000 times: several of the stream's blocks
    QTest::addColumn<bool>("markup");  // every other line handed over as plain ASCII markup
    QTest::newRow("committed") << true << QStringLiteral("<td>Soja – talhão 12</td>") << false;
    QTest::newRow("dropped, as when the composer fails") << false << QStringLiteral("<td>Soja – talhão 12</td>") << false;
    // 3*1024*1024/40000+1 is 79, and 79 repeated 40,000 times is 3,160,000 characters, cut to
    // 2,097,152. The result is one line of 2 MiB, written once because it exceeds 1 MiB.
    QTest::newRow("a line longer than a block")
        << true << QString(3 * 1024 * 1024 / 40000 + 1, QLatin1Char('x')).repeated(40000).left(2 * 1024 * 1024) << false;
    QTest::newRow("markup between lines") << true << QStringLiteral("   <td valign=top >") << true;
    // 2 MiB of markup, written once and, at i == 0, through appendAscii.
    QTest::newRow("markup longer than a block")
        << true << QString(2 * 1024 * 1024, QLatin1Char('m')) << true;
}

void TstOutputDocument::streamWritesAsItGoesAndReplacesOnlyOnCommit()
{
    QFETCH(bool, committed);
    QFETCH(QString, line);
    QFETCH(bool, markup);
    // Used only by the markup rows, whose lines are plain ASCII, so the Latin-1 form loses
    // nothing.
    const QByteArray latin1 = line.toLatin1();
    testsupport::WorkFolder w;
    const QString name = QString::fromLatin1(document::html);
    {
        // An earlier document under the same name, which must be left unchanged until commit.
        QFile earlier(w.file(name));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    // Taken before the stream exists, so a temporary file the stream leaves behind appears as a
    // difference at the end.
    const QStringList before = QDir(w.path()).entryList(QDir::Files);
    // Constructed before the stream, so that the stream's file is created through it and counted.
    CountingDocuments counting;
    // 40,000 copies of a 2 MiB line would be about 80 GiB, so long lines are written once.
    const int times = line.size() > 1024 * 1024 ? 1 : 40000;
    // The bytes expected per line: the Windows-1252 form plus CRLF, the same for lines given
    // through append and through appendAscii.
    const QByteArray encoded = document::toWindows1252(line) + "\r\n";
    {
        DocumentStream out(name);
        for (int i = 0; i < times; ++i)
            if (markup && i % 2 == 0)
                out.appendAscii(QLatin1String(latin1));
            else
                out.append(line);
        QCOMPARE(out.lineCount(), times);
        // Most of it has gone to the disk already, and the earlier document is still there.
        QVERIFY2(counting.written >= encoded.size() * times - (1 << 20), qPrintable(QString::number(counting.written)));
        // The bytes already written went to a file under another name; the document's own name
        // still holds the earlier content.
        QCOMPARE(w.read(name), QByteArray("earlier\r\n"));
        if (committed)
            out.commit();
    }
    // For committed rows the counted total equals the whole encoded document, so nothing was
    // handed over twice or left out.
    QCOMPARE(counting.written, committed ? encoded.size() * times : counting.written);
    if (committed)
        QCOMPARE(w.read(name), encoded.repeated(times));
    else
        QCOMPARE(w.read(name), QByteArray("earlier\r\n"));
    QCOMPARE(QDir(w.path()).entryList(QDir::Files), before); // nothing left under another name
}

// The encoder takes plain ASCII several characters at a time: a character outside it must come
// out right wherever it falls in a run.
void TstOutputDocument::encodingAtEveryPosition_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("byte");
    QTest::newRow("Latin-1") << QStringLiteral("ã") << QByteArray("\xE3");
    QTest::newRow("code page's own") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("outside the code page") << QStringLiteral("漢") << QByteArray("?");
    QTest::newRow("DEL is ASCII") << QStringLiteral("\x7F") << QByteArray("\x7F");
}

void TstOutputDocument::encodingAtEveryPosition()
{
    QFETCH(QString, character);
    QFETCH(QByteArray, byte);
    // Alone, and with a second one further on, so that plain runs come before, between and after.
    for (int length = 1; length <= 40; ++length)
        for (int at = 0; at < length; ++at)
            for (int second = at; second < length; second += 3) {
                QString text(length, QLatin1Char('a'));
                text.replace(at, 1, character);
                // When second equals at, this rewrites the same position, which leaves a single
                // occurrence.
                text.replace(second, 1, character);
                QByteArray expected(length, 'a');
                expected.replace(at, 1, byte);
                expected.replace(second, 1, byte);
                QCOMPARE(document::toWindows1252(text), expected);
            }
}

void TstOutputDocument::memoLineBreaksStayUnchanged()
{
    testsupport::WorkFolder w;
    LineBuffer b;
    b.append(QStringLiteral("primeira\r\nsegunda"));
    document::save(b, QStringLiteral("x.txt"));
    // A CRLF inside a line is written as it stands, and only the line end is added after it.
    QCOMPARE(w.read(QStringLiteral("x.txt")), QByteArray("primeira\r\nsegunda\r\n"));
}

namespace {

// Each line is 57 characters, one byte each, plus CRLF, which makes 59 bytes. Lines are added
// until at least `bytes` are reached: documentOf(3000) gives 51 lines (3009 bytes), documentOf(30)
// gives one line, and documentOf(0) gives none.
LineBuffer documentOf(qint64 bytes)
{
    LineBuffer b;
    const QString line = QStringLiteral("SAFRA;TALH\u00c3O;CULTURA;%1").arg(QString(36, QLatin1Char('x')));
    for (qint64 written = 0; written < bytes; written += line.size() + 2)
        b.append(line);
    return b;
}

// Returns the Error's message, or an empty string when the save succeeds. Exceptions of other
// types are not caught.
QString saveFailure(const LineBuffer &b, const QString &name)
{
    try {
        document::save(b, name);
    } catch (const terral::Error &e) {
        return e.message();
    }
    return QString();
}

QStringList folderListing(const QString &path)
{
    // Includes hidden entries, so a dot-named temporary file would be seen. Sorting by name lets
    // two listings be compared directly.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Writes past `bytes` fail with EFBIG for this process, root included, as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends the process when a write passes the limit. With the signal
        // ignored, the write fails with EFBIG instead.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes and the hard limit stays, so the destructor can raise the
        // soft limit back.
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the signal's handler, so no write in between can be stopped
        // by SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

} // namespace

// Failures the system itself raises, for any user (CI runs as root).
void TstOutputDocument::failedSaveKeepsEarlierDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("sizeLimit"); // 0: none
    QTest::addColumn<QString>("reason");   // empty: any reason
    // Without a size limit the test makes REL_EXCEL.CSV a folder, so a file of that name cannot be
    // created.
    QTest::newRow("a folder in the way of the file") << "REL_EXCEL.CSV" << qint64(20) << qint64(0) << "";
    // The test creates a plain file named pasta, so a path through it cannot be opened as a
    // folder.
    QTest::newRow("the folder is a file") << "pasta/REL_HTML.HTML" << qint64(20) << qint64(0) << "";
    // A small document stays in the file's buffer until the end: only its flush sees the failure.
    QTest::newRow("too large, small document") << "REL_EXCEL.CSV" << qint64(3000) << qint64(1024)
                                               << qt_error_string(EFBIG);
    // A 30-byte request gives one 59-byte line, which passes the 16-byte limit.
    QTest::newRow("too large, empty export") << "REL_EXCEL.CSV" << qint64(30) << qint64(16)
                                             << qt_error_string(EFBIG);
    // 3 << 20 is 3 MiB against a limit of 3 << 19, which is 1.5 MiB, so the failure comes while
    // the document is still being written.
    QTest::newRow("too large, document over several blocks")
        << "REL_HTML.HTML" << qint64(3 << 20) << qint64(3 << 19) << qt_error_string(EFBIG);
}

void TstOutputDocument::failedSaveKeepsEarlierDocument()
{
    QFETCH(QString, name);
    QFETCH(qint64, bytes);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, reason);
    testsupport::WorkFolder w;
    // Among the data rows, only the folder-in-the-way row has REL_EXCEL.CSV with no limit.
    if (name == QLatin1String("REL_EXCEL.CSV") && !sizeLimit)
        QVERIFY(QDir(w.path()).mkdir(name));
    if (name.startsWith(QLatin1String("pasta/"))) {
        QFile folder(w.file(QStringLiteral("pasta")));
        QVERIFY(folder.open(QIODevice::WriteOnly));
        folder.write("um arquivo, n\xE3o uma pasta");
    }
    // The size-limit rows start with an earlier document that must survive. It is written before
    // the limit takes effect.
    if (sizeLimit) {
        QFile earlier(w.file(name));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    const QStringList before = folderListing(w.path());
    // Whatever read gives here, even for the rows with no file, must be unchanged after the failed
    // save.
    const QByteArray earlier = w.read(name);

    const LineBuffer b = documentOf(bytes);
    QString message;
    {
        // The limit lasts only for the save, so the reads and listings below are not limited by
        // it.
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
            QVERIFY(limit->isSet());
        }
        message = saveFailure(b, name);
    }

    const QString full = QDir::toNativeSeparators(QFileInfo(w.file(name)).absoluteFilePath());
    // With an empty reason this gives the expected start of the message; the save's message must
    // begin with it and carry more.
    const QString start = messages::cannotCreateFile(full, QString());
    QVERIFY2(message.startsWith(start), qPrintable(message));
    QVERIFY2(message.size() > start.size(), qPrintable(message)); // the system's reason follows
    if (!reason.isEmpty())
        QCOMPARE(message, messages::cannotCreateFile(full, reason));
    QCOMPARE(w.read(name), earlier);
    QCOMPARE(folderListing(w.path()), before); // no half-written file left behind
    QCOMPARE(b.size(), documentOf(bytes).size()); // the buffer keeps its lines
}

// What someone who can write the working folder may leave under a document's name.
void TstOutputDocument::nameTakenByAnythingButAFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what"); // the refusal's description of it; "link" for a link's
    QTest::newRow("link to a file in a closed folder") << "link" << "link";
    QTest::newRow("dangling link") << "dangling" << "link";
    QTest::newRow("link to a FIFO") << "fifo link" << "link";
    QTest::newRow("FIFO") << "fifo" << messages::namedFifo();
    QTest::newRow("socket") << "socket" << messages::namedSocket();
}

void TstOutputDocument::nameTakenByAnythingButAFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    testsupport::WorkFolder w;
    // A folder only its owner can enter. The link targets are placed inside it.
    QTemporaryDir secret;
    QVERIFY(QFile::setPermissions(secret.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString target = secret.filePath(QStringLiteral("arquivo"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("segredo\n");
    }
    const QString name = QString::fromLatin1(document::html);
    const QByteArray path = QFile::encodeName(w.file(name));
    QString linkTarget;
    // -1 means no socket was opened; otherwise the socket is closed after the save.
    int listening = -1;
    if (kind == QLatin1String("link"))
        linkTarget = target;
    else if (kind == QLatin1String("dangling"))
        linkTarget = secret.filePath(QStringLiteral("novo"));
    else if (kind == QLatin1String("fifo link")) {
        // A FIFO of the test's own: a saver that follows links would replace it with a plain file.
        linkTarget = secret.filePath(QStringLiteral("canal"));
        QCOMPARE(::mkfifo(QFile::encodeName(linkTarget).constData(), 0600), 0);
    }
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    if (!linkTarget.isEmpty())
        QVERIFY(QFile::link(linkTarget, w.file(name)));
    // Binding a Unix socket at the document's path creates a socket entry there. The descriptor
    // stays open until after the save.
    if (kind == QLatin1String("socket")) {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed size. The zeroed address keeps a shorter path terminated.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    const QStringList before = folderListing(w.path());
    // lstat, not stat, so the entry under the name is recorded itself rather than what a link
    // points to.
    struct stat was {};
    QCOMPARE(::lstat(path.constData(), &was), 0);

    // 3000 bytes, which is 51 lines, enough for the save to try writing.
    const QString message = saveFailure(documentOf(3000), name);
    if (listening >= 0)
        ::close(listening);

    const QString shown = QDir::toNativeSeparators(QFileInfo(w.file(name)).absoluteFilePath());
    // For the link rows, the expected description names the link's target.
    const QString expectedWhat = what == QLatin1String("link") ? messages::namedLink(linkTarget) : what;
    QCOMPARE(message, messages::documentNameTaken(shown, expectedWhat));
    // Nothing written through the name, nothing replaced, nothing left beside it.
    QCOMPARE(folderListing(w.path()), before);
    struct stat now {};
    QCOMPARE(::lstat(path.constData(), &now), 0);
    // The same type and inode mean the entry under the name is the very one the test created, not
    // a replacement.
    QCOMPARE(now.st_mode, was.st_mode);
    QCOMPARE(now.st_ino, was.st_ino);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("segredo\n"));
    // The dangling link's target must not have been created through the link.
    QVERIFY(!QFileInfo::exists(secret.filePath(QStringLiteral("novo"))));
    struct stat fifo {};
    // The FIFO behind the link must still be a FIFO.
    if (kind == QLatin1String("fifo link")) {
        QCOMPARE(::lstat(QFile::encodeName(linkTarget).constData(), &fifo), 0);
        QVERIFY(S_ISFIFO(fifo.st_mode));
    }
}

// The document takes the place of the earlier one with the permissions the person gave it.
void TstOutputDocument::savedDocumentKeepsItsPermissions()
{
    testsupport::WorkFolder w;
    const QString name = QString::fromLatin1(document::csv);
    // The first save creates the document. Its permissions are then narrowed to owner read/write
    // and group read.
    document::save(documentOf(100), name);
    const auto given = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(w.file(name), given));
    document::save(documentOf(200), name);
    // Only the nine rwx bits are compared, because QFile::permissions also reports flags for the
    // current user.
    const auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(w.file(name)) & modeBits, given);
    // documentOf(200) gives four lines of 57 characters. Joined by three CRLFs that is 234, and
    // the final CRLF makes 236 bytes.
    QCOMPARE(w.read(name).size(), documentOf(200).lines().join(QStringLiteral("\r\n")).size() + 2);
    QCOMPARE(folderListing(w.path()).filter(name), QStringList{name}); // no temporary file left beside it
}

// A disk that takes the bytes and then fails: full at a flush, an I/O error at the sync.
void TstOutputDocument::failingDiskKeepsEarlierDocument_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<qint64>("bytes");
    using F = FailingDocuments;
    // No room, so the very first write is refused.
    QTest::newRow("full at the first write") << int(F::Write) << ENOSPC << qint64(0) << qint64(3000);
    // 1 << 20 gives 1 MiB of room against a 2.5 MiB document, so writes go through until that room
    // is used and a later one is refused.
    QTest::newRow("full after the first block") << int(F::Write) << ENOSPC << qint64(1 << 20) << qint64(5 << 19);
    // Writes are refused once they would pass 100 bytes.
    QTest::newRow("I/O error on a write") << int(F::Write) << EIO << qint64(100) << qint64(3000);
    // The room is 0, but only the Write step checks it, so every write goes through and the flush
    // is refused.
    QTest::newRow("full at the flush, small document") << int(F::Flush) << ENOSPC << qint64(0) << qint64(3000);
    QTest::newRow("full at the flush, empty export") << int(F::Flush) << ENOSPC << qint64(0) << qint64(30);
    QTest::newRow("I/O error at the sync") << int(F::Sync) << EIO << qint64(0) << qint64(3000);
    // A 3 MiB document, so many bytes reach the file before the sync is refused.
    QTest::newRow("full at the sync") << int(F::Sync) << ENOSPC << qint64(0) << qint64(3 << 20);
    QTest::newRow("I/O error at the rename") << int(F::Commit) << EIO << qint64(0) << qint64(3000);
}

void TstOutputDocument::failingDiskKeepsEarlierDocument()
{
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(qint64, room);
    QFETCH(qint64, bytes);
    testsupport::WorkFolder w;
    const QString name = QStringLiteral("REL_EXCEL.CSV");
    // The earlier document, saved normally before the failing storage exists.
    document::save(documentOf(200), name);
    const QByteArray earlier = w.read(name);
    const QStringList before = folderListing(w.path());

    // In force from here to the end of the test, so the save below goes through it.
    FailingDocuments disk(FailingDocuments::Step(step), error, room);
    const QString message = saveFailure(documentOf(bytes), name);

    const QString full = QDir::toNativeSeparators(QFileInfo(w.file(name)).absoluteFilePath());
    // The message carries strerror of the injected error, which refuse() set as the file's error
    // string.
    QCOMPARE(message, messages::cannotCreateFile(full, QString::fromLocal8Bit(std::strerror(error))));
    QCOMPARE(w.read(name), earlier);
    QCOMPARE(folderListing(w.path()), before);
    // Only the Commit row reaches the rename. With any other failing step, no commit is asked for.
    QCOMPARE(disk.commits, step == FailingDocuments::Commit ? 1 : 0);
}

// A real full disk: a tiny file system of its own in a private mount namespace, filled up, then
// a small document saved into it by a separate program.
void TstOutputDocument::fullDiskKeepsEarlierDocument()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString disk = scratch.filePath(QStringLiteral("disco"));
    QVERIFY(QDir().mkdir(disk));
    // A failed mount or cd ends the script with 77, before "saida=" is printed. dd fills the 64
    // KiB tmpfs until the write fails. The saver then writes a 3000-byte document, and the script
    // prints the saver's exit code, the folder listing and the document.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77\n"
        "cd \"$1\" || exit 77\n"
        "printf 'antes\\r\\n' > REL_EXCEL.CSV\n"
        "dd if=/dev/zero of=enchimento bs=4096 2>/dev/null\n"
        "\"$2\" REL_EXCEL.CSV 3000\n"
        "echo \"saida=$?\"\n"
        "ls -A\n"
        "echo ---\n"
        "cat REL_EXCEL.CSV\n");
    // With sh -c, the first argument after the script becomes $0, so the disk folder is $1 and the
    // saver program is $2.
    const QStringList args{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), disk,
                           QStringLiteral(DOCUMENT_SAVER)};
    // Root mounts in a mount namespace of its own; anyone else (or root in a container without
    // that right) needs a user namespace first.
    QByteArray out;
    QString err;
    // -m alone is tried only as root. -r first maps the user to root in a new user namespace.
    for (const QStringList &namespaces : {QStringList{"-m"}, QStringList{"-r", "-m"}}) {
        if (namespaces.size() == 1 && ::geteuid() != 0)
            continue;
        QProcess p;
        p.start(QStringLiteral("unshare"), namespaces + args);
        QVERIFY(p.waitForFinished(60000));
        out = p.readAllStandardOutput();
        err = QString::fromLocal8Bit(p.readAllStandardError());
        // "saida=" is printed only after the mount succeeded, so its presence marks a run that
        // really filled a disk.
        if (out.contains("saida="))
            break;
    }
    if (!out.contains("saida="))
        QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ") + err));

    const QString full = QDir::toNativeSeparators(QDir(disk).absoluteFilePath(QStringLiteral("REL_EXCEL.CSV")));
    // The saver prints the Error's message on stderr. The only output expected there is that
    // message with the no-space reason.
    QCOMPARE(err.trimmed(), messages::cannotCreateFile(full, qt_error_string(ENOSPC)));
    // Exit code 1, nothing beside the two files, and the earlier content intact.
    QCOMPARE(out, QByteArray("saida=1\nREL_EXCEL.CSV\nenchimento\n---\nantes\r\n"));
}

void TstOutputDocument::openHandsTheBareName()
{
    // Replaces the desktop opener, so the request is recorded in rec->opened.
    auto *rec = new testsupport::FakeOpener;
    services().opener.reset(rec);
    document::open(QString::fromLatin1(document::csv));
    // The name is handed over as it was given, not as an absolute path.
    QCOMPARE(rec->opened, QStringList{"REL_EXCEL.CSV"});
}

void TstOutputDocument::escape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "Agro Sul" << "Agro Sul";
    QTest::newRow("ampersand") << "Pai & Filho" << "Pai &amp; Filho";
    QTest::newRow("script") << "<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // An entity is not passed through: its ampersand is escaped like any other.
    QTest::newRow("entity stays text") << "&nbsp;" << "&amp;nbsp;";
    // Only markup characters change. CR LF is kept.
    QTest::newRow("line breaks stay") << "a\r\nb" << "a\r\nb";
}

void TstOutputDocument::escape()
{
    QFETCH(QString, value);
    QFETCH(QString, html);
    QCOMPARE(html::escape(value), html);
}

void TstOutputDocument::fragments()
{
    LineBuffer b;
    html::titleBlock(b, QStringLiteral("RELATÓRIO"));
    html::tableOpening(b);
    html::rowOpening(b);
    html::headerCell(b, QStringLiteral("TALHÃO"));
    html::valueCell(b, QStringLiteral("T<1>"), 2);
    html::blankCell(b);
    html::rowClosing(b);
    html::tableClosing(b);
    html::endLine(b);
    // One element per appended line. headerCell writes one &nbsp; after its text, valueCell with 2
    // writes two after the escaped value, and endLine adds an empty line.
    const QStringList expected{
        "<BR>", "<Font Size = 5>", "<B><U>", "RELATÓRIO", "</B></U>", "</Font>", "<BR>", "<BR>",
        "<table border=0 cellspacing=0 cellpadding=0 >", "<Font Size = 2>",
        " <tr>",
        "   <td valign=top >", "   <B><U>TALHÃO</U></B>", "&nbsp;", "   </td>",
        "   <td valign=top >", "T&lt;1&gt;", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "</tr> ",
        "</Font>", "</table>", ""};
    QCOMPARE(b.lines(), expected);
}

void TstOutputDocument::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Soja" << "Soja";
    QTest::newRow("empty") << "" << "";
    // A value holding the separator is quoted.
    QTest::newRow("semicolon") << "Agro; Cia" << "\"Agro; Cia\"";
    // Quotes inside are doubled, and the whole field is quoted.
    QTest::newRow("quote") << "Saco \"50kg\"" << "\"Saco \"\"50kg\"\"\"";
    QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
    // A leading = gets an apostrophe, and the quotes in the value then make the field quoted.
    QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("at sign") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("plus text") << "+55 64 9999" << "'+55 64 9999";
    // A sign followed by a complete number, with a dot or comma decimal, is left as it is.
    QTest::newRow("negative latitude") << "-17.7923" << "-17.7923";
    QTest::newRow("negative decimal comma") << "-17,79" << "-17,79";
    QTest::newRow("negative cost") << "-250" << "-250";
    // A sign that does not start a number gets the apostrophe.
    QTest::newRow("dash text") << "-- nada" << "'-- nada";
    QTest::newRow("signed integer") << "+7" << "+7";
    // The apostrophe goes in before the quoting, so it ends up inside the quotes.
    QTest::newRow("formula with separator") << "-1;2" << "\"'-1;2\"";
    QTest::newRow("sign not first") << "a=b" << "a=b";
    // TAB and CR are triggers of their own; a line break only hides the sign behind it.
    QTest::newRow("tab before formula") << "\t=1+1" << "'\t=1+1";
    QTest::newRow("tab before text") << "\tSoja" << "'\tSoja";
    QTest::newRow("tab before negative number") << "\t-5" << "'\t-5";
    QTest::newRow("CR before formula") << "\r=1+1" << "\"'\r=1+1\"";
    QTest::newRow("CR LF before at sign") << "\r\n@SUM(A1)" << "\"'\r\n@SUM(A1)\"";
    QTest::newRow("LF before formula") << "\n=1+1" << "\"'\n=1+1\"";
    QTest::newRow("LF and tab before plus") << "\n\t+1" << "\"'\n\t+1\"";
    QTest::newRow("LF before minus") << "\n-cmd" << "\"'\n-cmd\"";
    QTest::newRow("LF before text") << "\nSoja" << "\"\nSoja\"";
    QTest::newRow("tab inside") << "Soja\t=1" << "Soja\t=1";
    // Only line breaks, with no sign behind them: quoted, with no apostrophe.
    QTest::newRow("only line breaks") << "\n\n" << "\"\n\n\"";
    // A bare sign, a missing digit on either side of the comma, or two separators all count as no
    // number and get the apostrophe.
    QTest::newRow("minus alone") << "-" << "'-";
    QTest::newRow("sign and comma only") << "-," << "'-,";
    QTest::newRow("no digits after comma") << "-12," << "'-12,";
    QTest::newRow("no digits before comma") << "+,5" << "'+,5";
    QTest::newRow("two separators") << "-1.000,5" << "'-1.000,5";
}

void TstOutputDocument::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(csv::field(value), field);
    // The same value among plain ones in a line, added to what the line already holds.
    QString line = QStringLiteral("x;");
    // Four values are appended after the existing "x;", one of them empty.
    csv::appendFields(line, {QStringLiteral("Soja"), value, QString(), value}, 5);
    // Each field, the last one included, is followed by ';', and the empty value gives an empty
    // field.
    QCOMPARE(line, QStringLiteral("x;Soja;") + field + QStringLiteral(";;") + field + QLatin1Char(';'));
}

void TstOutputDocument::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A message ending in a letter gets a full stop.
    QTest::newRow("letter gets a full stop") << "Delete failed" << "Delete failed.";
    QTest::newRow("ends in a letter after a quote") << "'x' is not a valid date" << "'x' is not a valid date.";
    QTest::newRow("full stop kept") << "Done." << "Done.";
    // A message ending in '!' or ')' is shown unchanged.
    QTest::newRow("exclamation sorts before") << "Pronto!" << "Pronto!";
    QTest::newRow("closing parenthesis sorts before") << "erro (1)" << "erro (1)";
}

void TstOutputDocument::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(terral::errorBoxText(message), shown);
}

// The tests create no widgets, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstOutputDocument)
#include "tst_outputdocument.moc"
