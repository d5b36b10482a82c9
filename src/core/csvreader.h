#pragma once
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace terral::csv {

enum class Encoding { Utf8, Utf8WithBom, Windows1252 };

// How a spreadsheet program saved the file, found from the file itself.
struct FileFormat {
    QChar separator = QLatin1Char(';');
    Encoding encoding = Encoding::Utf8;
};

// A CSV file as Excel and LibreOffice save it, read one record at a time: ";", "," or TAB between
// fields (the one the heading line uses most), UTF-8 with or without BOM or Windows-1252 (any byte
// run that is not UTF-8 makes it Windows-1252), quoted fields with doubled quotes and line breaks
// inside, CRLF or LF. Memory holds one block of the file and one record, never more.
// Every refusal is a terral::Error with the person's message.
class Reader
{
public:
    // Past these a file is no farm's spreadsheet: refused before anything is read into the store.
    static constexpr qint64 maxFileBytes = 100LL * 1024 * 1024;
    static constexpr qsizetype maxRecordChars = 1024 * 1024;

    // Refuses a name that leads nowhere, a folder or anything else that is not a plain file, an
    // unreadable file, a file past the size limit, and one that is not text (a workbook, binary).
    explicit Reader(const QString &path);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    const FileFormat &format() const { return m_format; }
    const QString &path() const { return m_path; }
    qint64 size() const { return m_size; }
    // Bytes of the file read so far, for a progress bar.
    qint64 position() const { return m_file.pos(); }

    // The next record's fields; false at the end. Blank lines are passed over. Throws when a quote
    // opens and never closes, or a record runs past the limit.
    bool next(QStringList &fields);
    // The line of the file the last record began on, from 1.
    int line() const { return m_recordLine; }
    // Back to the first record.
    void rewind();

private:
    bool fill();
    bool atEnd();
    void checkLength(qsizetype length, bool inQuotes, int quoteLine) const;

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    FileFormat m_format;
    QStringDecoder m_utf8;
    QString m_text;
    qsizetype m_pos = 0;
    bool m_eof = false;
    int m_line = 1;
    int m_recordLine = 0;
};

// The Windows-1252 text of these bytes.
QString fromWindows1252(QByteArrayView bytes);
// Whether the whole device from its position is UTF-8; it is read to its end.
bool isUtf8(QIODevice &device);

} // namespace terral::csv
