/*
 * Opens a text file exported from a spreadsheet and hands back its records as lists of fields. The
 * constructor checks the file, refuses binary or oversized input, and settles the encoding: a
 * byte-order mark, valid UTF-8 across the whole file, or else Windows-1252. It then picks the
 * separator from the first line and rewinds. Each call to next reads one record from m_text, a
 * window of decoded text that fill extends 64 KiB at a time and trims of what earlier records
 * used; quoted fields may span lines and hold doubled quotes. rewind restarts from the first
 * record with the counters reset.
 */
#include "core/csvreader.h"
#include "core/error.h"
#include "core/messages.h"
#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace terral::csv {

namespace {
// The size of every read: the head used for sniffing and each block that fill adds.
constexpr qint64 blockBytes = 64 * 1024;

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// What a spreadsheet program writes when it is not saving text.
bool looksBinary(const QByteArray &head)
{
    return head.contains('\0') || head.startsWith("PK\x03\x04") || head.startsWith("\xD0\xCF\x11\xE0");
}

// Counts the candidates outside quotes on the first line: the heading line is typed once and
// names every column, so the separator it uses most is the file's.
QChar detectSeparator(const QString &text)
{
    // Example: a heading "Nome,"Área; ha",Safra" counts two commas, since its semicolon lies
    // inside quotes, and so gives ','.
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    // Ties go to ';': a tab must beat both others and a comma must beat the semicolon.
    if (tabs > semicolons && tabs > commas)
        return QLatin1Char('\t');
    if (commas > semicolons)
        return QLatin1Char(',');
    return QLatin1Char(';');
}
} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    // 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1. Its five unused bytes read
    // as the control characters of the same number, as Windows itself reads them.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // One UTF-16 unit per byte, so the result has exactly as many characters as there are bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *o++ = u >= 0x80 && u < 0xA0 ? high[u - 0x80] : char16_t(u);
    }
    return out;
}

// Reads the device to its end in 1 MB blocks and stops at the first byte that breaks UTF-8. The
// position is left wherever reading stopped, which is why the constructor rewinds afterwards. An
// empty device counts as UTF-8.
bool isUtf8(QIODevice &device)
{
    QByteArray block;
    int pending = 0; // continuation bytes still owed by a sequence cut at the block's end
    unsigned char lowestNext = 0x80, highestNext = 0xBF;
    while (!(block = device.read(1024 * 1024)).isEmpty()) {
        const auto *p = reinterpret_cast<const unsigned char *>(block.constData());
        const auto *end = p + block.size();
        while (p < end) {
            if (pending == 0) {
                // Eight plain ASCII bytes at a time: nearly all of a farm's file.
                while (end - p >= 8) {
                    quint64 eight;
                    std::memcpy(&eight, p, 8);
                    // Any byte with its high bit set ends the fast path and goes through the
                    // byte-by-byte check.
                    if (eight & 0x8080808080808080ULL)
                        break;
                    p += 8;
                }
                if (p == end)
                    break;
                const unsigned char b = *p++;
                if (b < 0x80)
                    continue;
                // The first continuation byte's range: no overlong forms, no surrogates (ED A0..),
                // nothing past U+10FFFF (F4 90..).
                lowestNext = 0x80;
                highestNext = 0xBF;
                // C2..DF start two-byte forms. C0 and C1 could only start overlong ones and fall
                // to the final else, as do F5..FF and stray continuation bytes.
                if (b >= 0xC2 && b <= 0xDF)
                    pending = 1;
                else if (b >= 0xE0 && b <= 0xEF)
                    pending = 2, lowestNext = b == 0xE0 ? 0xA0 : 0x80, highestNext = b == 0xED ? 0x9F : 0xBF;
                else if (b >= 0xF0 && b <= 0xF4)
                    pending = 3, lowestNext = b == 0xF0 ? 0x90 : 0x80, highestNext = b == 0xF4 ? 0x8F : 0xBF;
                else
                    return false;
                continue;
            }
            const unsigned char b = *p++;
            // Example: E0 followed by 9F is refused, since after E0 the next byte must lie in
            // A0..BF. After this first check the range widens back to 80..BF.
            if (b < lowestNext || b > highestNext)
                return false;
            lowestNext = 0x80;
            highestNext = 0xBF;
            --pending;
        }
    }
    // A file that ends in the middle of a sequence, such as a lone trailing C3, is not UTF-8.
    return pending == 0;
}

Reader::Reader(const QString &path) : m_path(path), m_file(path)
{
    namespace msg = terral::messages;
    const QFileInfo info(path);
    // Each refusal throws at once, so a Reader that exists holds an open, readable file of at most
    // maxFileBytes.
    if (!info.exists())
        throw Error(Error::Code::NotOurs, msg::importFileMissing(shown(path)));
    if (info.isDir())
        throw Error(Error::Code::NotOurs, msg::importFileIsFolder(shown(path)));
    if (!info.isFile())
        throw Error(Error::Code::NotOurs, msg::importFileNotPlain(shown(path)));
    if (!m_file.open(QIODevice::ReadOnly))
        throw Error(Error::Code::Io, msg::importFileUnreadable(shown(path), m_file.errorString()));
    m_size = m_file.size();
    if (m_size > maxFileBytes)
        throw Error(Error::Code::NotOurs, msg::importFileTooBig(shown(path), m_size, maxFileBytes));
    const QByteArray head = m_file.read(blockBytes);
    // An empty head with no error is an empty file; it passes as UTF-8 with ';' as separator.
    if (head.isEmpty() && m_file.error() != QFile::NoError)
        throw Error(Error::Code::Io, msg::importFileUnreadable(shown(path), m_file.errorString()));
    if (looksBinary(head))
        throw Error(Error::Code::NotOurs, msg::importFileNotText(shown(path)));
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_format.encoding = Encoding::Utf8WithBom;
    } else {
        // isUtf8 reads from the start of the file, not from after the head.
        m_file.seek(0);
        m_format.encoding = isUtf8(m_file) ? Encoding::Utf8 : Encoding::Windows1252;
    }
    // Only the head is used here, decoded the same way fill will decode the rest.
    m_format.separator = detectSeparator(m_format.encoding == Encoding::Windows1252
                                             ? fromWindows1252(head)
                                             : QString::fromUtf8(head));
    rewind();
}

void Reader::rewind()
{
    // The three bytes that marked Utf8WithBom are skipped, so they never reach the first field.
    m_file.seek(m_format.encoding == Encoding::Utf8WithBom ? 3 : 0);
    // A fresh decoder drops any partial character left from an earlier pass.
    m_utf8 = QStringDecoder(QStringDecoder::Utf8);
    m_text.clear();
    m_pos = 0;
    m_eof = false;
    // Lines count from 1; m_recordLine stays 0 until next starts a record.
    m_line = 1;
    m_recordLine = 0;
}

bool Reader::fill()
{
    if (m_eof)
        return false;
    const QByteArray block = m_file.read(blockBytes);
    if (block.isEmpty()) {
        // A read error throws. Only a clean empty read marks the end, after which fill reads
        // nothing more until rewind.
        if (m_file.error() != QFile::NoError)
            throw Error(Error::Code::Io, terral::messages::readError(shown(m_path)));
        m_eof = true;
        return false;
    }
    // What the last record took is dropped; the record being read keeps its place in `m_text`.
    m_text.remove(0, m_pos);
    m_pos = 0;
    // Windows-1252 is decoded block by block, as each byte is one character. The UTF-8 decoder
    // holds a character split across two blocks until the next block completes it.
    m_text += m_format.encoding == Encoding::Windows1252 ? fromWindows1252(block) : QString(m_utf8.decode(block));
    return true;
}

bool Reader::atEnd()
{
    // A loop, since a block may add no characters when it holds only part of a UTF-8 character.
    while (m_pos >= m_text.size())
        if (!fill())
            return true;
    return false;
}

void Reader::checkLength(qsizetype length, bool inQuotes, int quoteLine) const
{
    // length counts every character of the record, separators and quotes included. Inside quotes
    // the message names the line where the quote opened, since an unclosed quote takes in the rest
    // of the file.
    if (length <= maxRecordChars)
        return;
    namespace msg = terral::messages;
    throw Error(Error::Code::InvalidValue, inQuotes ? msg::importQuoteNotClosed(quoteLine)
                                                    : msg::importLineTooLong(m_recordLine, maxRecordChars));
}

bool Reader::next(QStringList &fields)
{
    fields.clear();
    const QChar sep = m_format.separator;
    QString field;
    qsizetype length = 0;
    bool inQuotes = false, wasQuoted = false;
    int quoteLine = 0;
    // Blank lines are no records.
    while (!atEnd() && (m_text.at(m_pos) == QLatin1Char('\n') || m_text.at(m_pos) == QLatin1Char('\r'))) {
        if (m_text.at(m_pos) == QLatin1Char('\n'))
            ++m_line;
        ++m_pos;
    }
    if (atEnd())
        return false;
    // Error messages refer to the line on which the record begins.
    m_recordLine = m_line;
    for (;;) {
        if (atEnd()) {
            if (inQuotes)
                throw Error(Error::Code::InvalidValue, terral::messages::importQuoteNotClosed(quoteLine));
            break;
        }
        if (inQuotes) {
            // Up to the next quote in one piece; line breaks inside count as lines of the file.
            const qsizetype quote = m_text.indexOf(QLatin1Char('"'), m_pos);
            const qsizetype stop = quote < 0 ? m_text.size() : quote;
            const QStringView run = QStringView(m_text).mid(m_pos, stop - m_pos);
            m_line += int(run.count(QLatin1Char('\n')));
            field += run;
            length += run.size();
            m_pos = stop;
            checkLength(length, true, quoteLine);
            if (quote < 0)
                continue;
            // A quote followed by the end of the file closes the field.
            ++m_pos;
            if (atEnd()) {
                inQuotes = false;
                continue;
            }
            // Two quotes in a row stand for one: the quoted text a""b gives a"b.
            if (m_text.at(m_pos) == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++m_pos;
                ++length;
            } else {
                inQuotes = false;
            }
            continue;
        }
        const QChar c = m_text.at(m_pos);
        // A separator ends the field and lets the next one open with a quote again.
        if (c == sep) {
            fields << field;
            field.clear();
            wasQuoted = false;
            ++m_pos;
            ++length;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            ++m_pos;
            // A CR LF pair ends one line, not two; a lone CR also ends a record.
            if (c == QLatin1Char('\r') && !atEnd() && m_text.at(m_pos) == QLatin1Char('\n'))
                ++m_pos;
            ++m_line;
            break;
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            // A quote opens quoted text only as a field's first character and only once. With ';'
            // as separator, "ab"c;d reads as the fields abc and d.
            inQuotes = wasQuoted = true;
            quoteLine = m_line;
            ++m_pos;
            ++length;
        } else {
            // A run of plain characters in one piece.
            qsizetype end = m_pos + 1;
            // The run stops at anything that needs its own handling, which the loop then takes
            // next.
            while (end < m_text.size()) {
                const QChar e = m_text.at(end);
                if (e == sep || e == QLatin1Char('\n') || e == QLatin1Char('\r') || e == QLatin1Char('"'))
                    break;
                ++end;
            }
            if (c == QLatin1Char('"'))
                end = m_pos + 1; // a quote inside an unquoted field is taken as it stands
            field += QStringView(m_text).mid(m_pos, end - m_pos);
            length += end - m_pos;
            m_pos = end;
            checkLength(length, false, 0);
        }
    }
    // The last field is always added, so "a;b;" yields three fields, the last one empty.
    fields << field;
    return true;
}

} // namespace terral::csv
