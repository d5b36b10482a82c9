#include "core/outputdocument.h"
#include "core/messages.h"
#include "core/services.h"
#include "core/error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace terral {

namespace document {

// Writes the Windows-1252 bytes of the text at `out` (never more bytes than the text has
// characters) and returns the end.
static char *encode(const QString &text, char *out)
{
    // 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight, then four characters at a time while they are plain ASCII, as nearly all of a
        // document is; then up to four characters one at a time, and back to the wide steps.
#ifdef __SSE2__
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        for (; i + 8 <= n; i += 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(eight, eight));
            out += 8;
        }
#endif
        for (; i + 4 <= n; i += 4) {
            quint64 four;
            std::memcpy(&four, s + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80ULL)
                break;
            out[0] = char(s[i]);
            out[1] = char(s[i + 1]);
            out[2] = char(s[i + 2]);
            out[3] = char(s[i + 3]);
            out += 4;
        }
        for (const qsizetype stop = std::min(n, i + 4); i < stop; ++i) {
            const char16_t c = s[i];
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                *out++ = char(c);
                continue;
            }
            char byte = '?';
            for (int k = 0; k < 32; ++k)
                if (high[k] && high[k] == c) {
                    byte = char(0x80 + k);
                    break;
                }
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
                ++i; // one character, one "?"
            *out++ = byte;
        }
    }
    return out;
}

QByteArray toWindows1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encode(text, out.data()) - out.constData());
    return out;
}

void save(const LineBuffer &buffer, const QString &fileName)
{
    DocumentStream out(fileName);
    for (const QString &line : buffer.lines())
        out.append(line);
    out.commit();
}

void open(const QString &fileName)
{
    // Said before the viewer comes up, so the line is there when the person returns to the window.
    const QString where = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    services().status->documentWritten(where);
    if (!services().opener->open(fileName))
        services().messages->inform(messages::noProgramOpens(where));
}

} // namespace document

// Encoded a block at a time: reports run to millions of lines, and a write per line would cost
// more than the encoding.
constexpr qsizetype blockSize = 1 << 20;

// Something under the document's name that is not a plain file was put there by someone: a link
// would have the document written wherever it points, a device or a FIFO would take its bytes.
// Throws the refusal naming it; nothing is written.
void document::refuseForeignName(const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    struct stat there {};
    if (::lstat(QFile::encodeName(fileName).constData(), &there) != 0)
        return;
    QString what;
    if (S_ISLNK(there.st_mode))
        what = messages::namedLink(QFile::symLinkTarget(fileName));
    else if (S_ISFIFO(there.st_mode))
        what = messages::namedFifo();
    else if (S_ISSOCK(there.st_mode))
        what = messages::namedSocket();
    else if (S_ISCHR(there.st_mode) || S_ISBLK(there.st_mode))
        what = messages::namedDevice();
    if (!what.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, messages::documentNameTaken(shown, what));
}

DocumentStream::DocumentStream(const QString &fileName)
    : m_shownName(QDir::toNativeSeparators(QFileInfo(services().documents->target(fileName)).absoluteFilePath())),
      m_block(blockSize, Qt::Uninitialized)
{
    document::refuseForeignName(services().documents->target(fileName));
    m_file = services().documents->create(fileName);
    if (!m_file->open())
        fail();
}

DocumentStream::~DocumentStream()
{
    if (!m_done)
        m_file->cancel();
}

void DocumentStream::fail()
{
    const QString why = m_file->errorString();
    m_file->cancel();
    m_done = true;
    throw terral::Error(messages::cannotCreateFile(m_shownName, why));
}

void DocumentStream::writeBlock()
{
    if (m_used > 0 && !m_file->write(m_block.constData(), m_used))
        fail();
    m_used = 0;
}

void DocumentStream::append(const QString &line)
{
    if (m_done)
        return;
    ++m_lines;
    // A character takes at most one byte; CR LF two more.
    if (m_block.size() - m_used < line.size() + 2) {
        writeBlock();
        if (m_block.size() < line.size() + 2) {
            const QByteArray bytes = document::toWindows1252(line) + "\r\n";
            if (!m_file->write(bytes.constData(), bytes.size()))
                fail();
            return;
        }
    }
    char *out = document::encode(line, m_block.data() + m_used);
    *out++ = '\r';
    *out++ = '\n';
    m_used = out - m_block.constData();
}

void DocumentStream::appendAscii(QLatin1String line)
{
    Q_ASSERT(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    if (m_done)
        return;
    if (m_block.size() - m_used < line.size() + 2) {
        writeBlock();
        if (m_block.size() < line.size() + 2)
            return append(QString(line));
    }
    ++m_lines;
    // Markup lines are a few bytes each: a plain loop, not a call to memmove per line.
    char *out = m_block.data() + m_used;
    for (const char c : line)
        *out++ = c;
    *out++ = '\r';
    *out++ = '\n';
    m_used = out - m_block.constData();
}

void DocumentStream::finishWriting()
{
    if (m_done || m_written)
        return;
    writeBlock();
    if (!m_file->flush() || !m_file->sync())
        fail();
    m_written = true;
}

void DocumentStream::commit()
{
    if (m_done)
        return;
    // Only a document known to be on the disk replaces the earlier one.
    finishWriting();
    if (!m_file->commit())
        fail();
    m_done = true;
}

} // namespace terral
