/*
 * Reads the tables of an Access file through the mdbtools library while guarding the library
 * against damaged input. Handle holds the library handle and the file's page count, and checks the
 * catalog's and each table's usage maps against that count before the library follows them. The
 * constructor refuses protected files, verifies the catalog and records user tables and other
 * objects apart. columns, declaredRows and kindMismatch let the caller plan a column mapping.
 * readRows walks the data pages itself, follows overflow pointers, decodes each field into a
 * store::Value and hands each row to the sink. Every bad value, row or page becomes a
 * terral::Error naming the table and row.
 */
#include "oldfile/jetreader.h"
#include "oldfile/jetfile.h"
#include "core/error.h"
#include "core/messages.h"
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mdbtools.h>

namespace oldfile {

namespace msg = terral::messages;

namespace {

constexpr int rowCountAt = 12;  // Jet 4 data pages
constexpr quint16 deletedRow = 0x8000;  // what the format's description names; Access sets 0x4000 too
constexpr quint16 overflowRow = 0x4000; // alone: the row moved to another page, a pointer stays
// Keeps the low 13 bits of a row's start word, its offset in the page; e.g. 0x4123 gives offset
// 0x0123 with the overflow flag set.
constexpr int offsetMask = 0x1fff;

// These helpers read little-endian values, lowest byte first, so the bytes 34 12 give 0x1234.
// getDouble copies the 8 bytes into a double's bits with memcpy.
quint16 get16(const unsigned char *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 get32(const unsigned char *p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
qint64 get64(const unsigned char *p) { return qint64(quint64(get32(p)) | (quint64(get32(p + 4)) << 32)); }
double getDouble(const unsigned char *p) { quint64 v = quint64(get64(p)); double d; std::memcpy(&d, &v, 8); return d; }

// Jet 4 text: UCS-2, or after 0xFF 0xFE one byte per character with a zero byte switching to
// and from two-byte characters.
QString decodeText(const unsigned char *p, int length)
{
    QString out;
    // Compressed text, e.g. FF FE 41 42, gives "AB". FF FE 41 00 E9 00 gives "A", then a zero byte
    // switches modes and the two-byte character U+00E9 follows.
    if (length >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        out.reserve(length);
        bool oneByte = true;
        for (int i = 2; i < length;) {
            if (p[i] == 0) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                out.append(QChar(p[i++]));
            } else if (i + 1 < length) {
                out.append(QChar(get16(p + i)));
                i += 2;
            } else {
                // A two-byte character cut off by the end of the value is dropped.
                break;
            }
        }
        return out;
    }
    out.reserve(length / 2);
    // Plain text is two bytes per character; an odd trailing byte is ignored.
    for (int i = 0; i + 1 < length; i += 2)
        out.append(QChar(get16(p + i)));
    return out;
}

QString typeName(int type)
{
    switch (type) {
    case MDB_BOOL: return QStringLiteral("Sim/Não");
    case MDB_BYTE: return QStringLiteral("Byte");
    case MDB_INT: return QStringLiteral("Inteiro");
    case MDB_LONGINT: return QStringLiteral("Inteiro longo");
    case MDB_MONEY: return QStringLiteral("Moeda");
    case MDB_FLOAT: return QStringLiteral("Simples");
    case MDB_DOUBLE: return QStringLiteral("Duplo");
    case MDB_DATETIME: return QStringLiteral("Data/Hora");
    case MDB_TEXT: return QStringLiteral("Texto");
    case MDB_MEMO: return QStringLiteral("Memorando");
    case MDB_OLE: return QStringLiteral("Objeto OLE");
    case MDB_BINARY: return QStringLiteral("Binário");
    case MDB_REPID: return QStringLiteral("Código de replicação");
    case MDB_NUMERIC: return QStringLiteral("Decimal");
    }
    // Unknown type codes are named by their number, e.g. "tipo 99".
    return QStringLiteral("tipo %1").arg(type);
}

QString kindName(store::Kind kind)
{
    switch (kind) {
    case store::Kind::Text: case store::Kind::LongText: return QStringLiteral("texto");
    case store::Kind::Date: return QStringLiteral("data");
    case store::Kind::Number: case store::Kind::Quantity: return QStringLiteral("número");
    case store::Kind::Count: return QStringLiteral("número inteiro");
    }
    return QString();
}

// A Single as the decimal number it was typed as, not its binary neighbour in a double.
double singleAsTyped(float f)
{
    if (!std::isfinite(f))
        return double(f);
    char buffer[64];
    // to_chars writes the shortest decimal that reads back as the same float, so a Single typed as
    // 0.1 becomes 0.1, not 0.100000001490116. Non-finite values are returned unchanged.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return QByteArray(buffer, int(result.ptr - buffer)).toDouble();
}

} // namespace

QString jetDateToIso(double days)
{
    // Days count from 30/12/1899, with the time of day as the fraction. The size of the fraction
    // is used even for negative days, so -1.25 becomes 1899-12-29 06:00:00.
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // Rounding can reach a whole day: 0.9999999 days rounds to 86400 seconds, which becomes
    // midnight of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        date = date.addDays(1);
    }
    const QString day = QStringLiteral("%1-%2-%3")
                            .arg(date.year(), 4, 10, QLatin1Char('0'))
                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                            .arg(date.day(), 2, 10, QLatin1Char('0'));
    // A value with no time part is written as the date alone; otherwise HH:MM:SS is appended, e.g.
    // 2.5 gives 1900-01-01 12:00:00.
    if (seconds == 0)
        return day;
    return day + QStringLiteral(" %1:%2:%3")
                     .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

struct JetReader::Handle {
    MdbHandle *mdb = nullptr;
    // The number of whole pages the file holds, taken from its size; page numbers are checked
    // against it before the library follows them.
    qint64 pages = 0;
    quint32 catalogRows = 0;
    // The catalog's definition is page 2, read by the library before anything can be checked
    // through it: its usage map is looked at here first, and its row count kept to compare.
    bool catalogWithinFile()
    {
        // Page 2 must read in full and begin with the byte 0x02, or the file is refused.
        if (mdb_read_pg(mdb, 2) != mdb->fmt->pg_size || mdb->pg_buf[0] != 0x02)
            return false;
        // Kept so that the constructor can compare it with the number of entries the library reads
        // from the catalog.
        catalogRows = get32(mdb->pg_buf + mdb->fmt->tab_num_rows_offset);
        const quint32 map = get32(mdb->pg_buf + mdb->fmt->tab_usage_map_offset);
        // The map's location holds a page number above the low 8 bits and a row number in them;
        // e.g. 0x0305 names row 5 of page 3, and 3 must be below the page count.
        if (qint64(map >> 8) >= pages)
            return false;
        void *buffer = nullptr;
        int start = 0;
        size_t length = 0;
        if (mdb_find_pg_row(mdb, int(map), &buffer, &start, &length) || length < 1
            || start + qint64(length) > mdb->fmt->pg_size)
            return false;
        const auto *bytes = static_cast<const unsigned char *>(buffer) + start;
        // Only a map whose first byte is 1 is read as a list of 4-byte page numbers, and each of
        // them must be below the page count.
        if (bytes[0] == 1)
            for (size_t at = 1; at + 4 <= length; at += 4)
                if (get32(bytes + at) >= pages)
                    return false;
        return true;
    }
    // The library ends the process on a usage map that points past the end of the file, as a
    // truncated file has; such a table is refused before it is read.
    bool mapsWithinFile(const MdbTableDef &t) const
    {
        // A table without a usage map is refused too, as is one whose definition page lies past
        // the last whole page.
        if (!t.usage_map || t.map_sz < 1)
            return false;
        if (t.usage_map[0] == 1) {
            for (size_t at = 1; at + 4 <= t.map_sz; at += 4)
                if (get32(t.usage_map + at) >= pages)
                    return false;
        }
        return qint64(t.entry->table_pg) < pages;
    }
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
    MdbTableDef *open(const QString &table)
    {
        // Only MDB_TABLE objects are looked up, and mdb_read_columns must succeed as well.
        // Otherwise the definition is freed and null is returned, so a non-null result is the
        // caller's to free with mdb_free_tabledef.
        QByteArray name = table.toUtf8();
        MdbTableDef *t = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
        if (t && (!mapsWithinFile(*t) || !mdb_read_columns(t))) {
            mdb_free_tabledef(t);
            return nullptr;
        }
        return t;
    }
};

JetReader::JetReader(const QString &path) : m_handle(new Handle), m_path(path)
{
    // The header is checked before the library opens the file, so a protected file is refused with
    // a message of its own.
    switch (jetLock(path)) {
    case JetLock::Password: throw terral::Error(terral::Error::Code::NotOurs, msg::oldFileHasPassword(path));
    case JetLock::Encoded: throw terral::Error(terral::Error::Code::NotOurs, msg::oldFileEncoded(path));
    case JetLock::None: break;
    }
    const QByteArray local = QFile::encodeName(path);
    m_handle->mdb = mdb_open(local.constData(), MDB_NOFLAGS);
    if (m_handle->mdb)
        m_handle->pages = QFileInfo(path).size() / m_handle->mdb->fmt->pg_size;
    if (!m_handle->mdb || m_handle->pages < 3)
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileCannotRead(path));
    if (!m_handle->catalogWithinFile())
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileCannotRead(path));
    GPtrArray *catalog = mdb_read_catalog(m_handle->mdb, MDB_ANY);
    // A catalog that yields more or fewer entries than its definition declared is taken as
    // damaged.
    if (!catalog || catalog->len != m_handle->catalogRows)
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileCannotRead(path));
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        // System tables are left out; queries, forms, reports, modules and macros are kept apart
        // from the tables in m_objects.
        if (entry->object_type == MDB_TABLE) {
            if (!mdb_is_system_table(entry))
                m_tables << name;
        } else if (entry->object_type == MDB_QUERY || entry->object_type == MDB_FORM
                   || entry->object_type == MDB_REPORT || entry->object_type == MDB_MODULE
                   || entry->object_type == MDB_MACRO) {
            m_objects << name;
        }
    }
}

JetReader::~JetReader() = default;

qint64 JetReader::declaredRows(const QString &table) const
{
    MdbTableDef *t = m_handle->open(table);
    // A table that is missing or fails the map check counts as declaring 0 rows.
    if (!t)
        return 0;
    const qint64 rows = t->num_rows;
    mdb_free_tabledef(t);
    return rows;
}

std::vector<JetColumn> JetReader::columns(const QString &table) const
{
    std::vector<JetColumn> out;
    bool present = false;
    // Names are compared case-insensitively with the user tables. A table absent from the file
    // gives an empty list, while one that is present but unreadable throws.
    for (const QString &t : m_tables)
        present = present || t.compare(table, Qt::CaseInsensitive) == 0;
    if (!present)
        return out;
    MdbTableDef *t = m_handle->open(table);
    if (!t)
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileTableUnreadable(m_path, table));
    for (guint i = 0; i < t->columns->len; ++i) {
        auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        // Text widths are col_size halved, e.g. 100 gives 50; every other type reports a width of
        // 0.
        out.push_back({QString::fromUtf8(c->name), c->col_type, c->col_type == MDB_TEXT ? c->col_size / 2 : 0});
    }
    mdb_free_tabledef(t);
    return out;
}

QString JetReader::kindMismatch(int type, const store::Column &ours)
{
    // Dates take only Date/Time, and Count also takes Yes/No, which readRows turns into 0 or 1.
    // Number and Quantity take any numeric type, Money and Single included. A fitting type gives a
    // null QString; a mismatch gives a message naming both kinds.
    bool fits = false;
    switch (ours.kind) {
    case store::Kind::Text:
    case store::Kind::LongText: fits = type == MDB_TEXT || type == MDB_MEMO; break;
    case store::Kind::Date: fits = type == MDB_DATETIME; break;
    case store::Kind::Number:
    case store::Kind::Quantity:
        fits = type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT || type == MDB_MONEY
               || type == MDB_FLOAT || type == MDB_DOUBLE;
        break;
    case store::Kind::Count: fits = type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT || type == MDB_BOOL; break;
    }
    return fits ? QString() : msg::oldFileTypeCannotHold(typeName(type), kindName(ours.kind));
}

qint64 JetReader::readRows(const store::Table &ours, const std::vector<int> &fileColumns, const RowSink &sink)
{
    MdbHandle *mdb = m_handle->mdb;
    const QString tableName = QLatin1String(ours.name);
    MdbTableDef *t = m_handle->open(tableName);
    if (!t)
        throw terral::Error(terral::Error::Code::Damaged, msg::oldFileTableUnreadable(m_path, tableName));
    // The definition is freed on every exit, including each of the throws below.
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owned(t, mdb_free_tabledef);
    std::vector<MdbField> fields(t->num_cols + 1);
    std::vector<store::Value> values(fileColumns.size());
    const int pageSize = int(mdb->fmt->pg_size);
    qint64 rowNumber = 0;

    // column indexes ours.columns, not the file's columns; the message names that schema column
    // and the row number reached so far.
    auto fail = [&](int column, const QString &reason) {
        throw terral::Error(terral::Error::Code::Damaged,
                            msg::oldFileValueRefused(tableName, QLatin1String(ours.columns[size_t(column)].name),
                                                     rowNumber, reason));
    };
    auto longValue = [&](int column, const unsigned char *field, int size) -> QByteArray {
        if (size < MDB_MEMO_OVERHEAD)
            fail(column, msg::oldFileUnreadableValue());
        const quint32 head = get32(field);
        // The low 30 bits give the value's length. With the top bit set, the bytes follow in this
        // row after MDB_MEMO_OVERHEAD bytes; otherwise the four bytes at offset 4 point to a page
        // and row elsewhere.
        const qint64 length = head & 0x3fffffff;
        if (head & 0x80000000u) {
            if (length > size - MDB_MEMO_OVERHEAD)
                fail(column, msg::oldFileUnreadableValue());
            return QByteArray(reinterpret_cast<const char *>(field + MDB_MEMO_OVERHEAD), int(length));
        }
        QByteArray out;
        quint32 pageRow = get32(field + 4);
        // With bit 30 set, the whole value is the one row the pointer names. Otherwise it is a
        // chain: each row starts with a 4-byte pointer to the next, and 0 ends it.
        const bool single = head & 0x40000000u;
        if (!single && (head & 0xc0000000u))
            fail(column, msg::oldFileUnreadableValue());
        for (int guard = 0; pageRow; ++guard) {
            void *buffer = nullptr;
            int start = 0;
            size_t rowLength = 0;
            // guard stops a chain that loops: it fails once it passes length/16 + 2, e.g. on the
            // fifth link of a 20-byte value.
            if (guard > length / 16 + 2 || mdb_find_pg_row(mdb, int(pageRow), &buffer, &start, &rowLength)
                || start + qint64(rowLength) > pageSize)
                fail(column, msg::oldFileUnreadableValue());
            const auto *bytes = static_cast<const unsigned char *>(buffer) + start;
            if (single) {
                out.append(reinterpret_cast<const char *>(bytes), int(rowLength));
                break;
            }
            if (rowLength < 4)
                fail(column, msg::oldFileUnreadableValue());
            out.append(reinterpret_cast<const char *>(bytes + 4), int(rowLength - 4));
            pageRow = get32(bytes);
        }
        // The bytes gathered must be exactly as many as the head declared.
        if (out.size() != length)
            fail(column, msg::oldFileUnreadableValue());
        return out;
    };
    auto decode = [&](int column, const MdbColumn &c, const MdbField &f) -> store::Value {
        const store::Column &want = ours.columns[size_t(column)];
        // A Yes/No value comes from the field's null flag alone: null gives 0 and anything else 1,
        // so it never yields null.
        if (c.col_type == MDB_BOOL)
            return store::Value::integer(f.is_null ? 0 : 1);
        if (f.is_null)
            return store::Value::null();
        const unsigned char *p = mdb->pg_buf + f.start;
        if (f.start < 0 || f.start + f.siz > pageSize || f.siz < 0)
            fail(column, msg::oldFileUnreadableValue());
        auto need = [&](int bytes) {
            if (f.siz < bytes)
                fail(column, msg::oldFileUnreadableValue());
        };
        // Integer types become reals for Number and Quantity columns and stay integers for Count,
        // e.g. a Byte 7 is 7.0 or 7.
        const bool real = want.kind == store::Kind::Number || want.kind == store::Kind::Quantity;
        auto number = [&](qint64 v) { return real ? store::Value::real(double(v)) : store::Value::integer(v); };
        switch (c.col_type) {
        case MDB_BYTE: need(1); return number(p[0]);
        // The signed casts keep negatives: 0xFFFF read as Integer is -1.
        case MDB_INT: need(2); return number(qint16(get16(p)));
        case MDB_LONGINT: need(4); return number(qint32(get32(p)));
        // Money is an 8-byte integer in ten-thousandths, so 12345678 becomes 1234.5678.
        case MDB_MONEY: need(8); return store::Value::real(double(get64(p)) / 10000.0);
        case MDB_FLOAT: {
            need(4);
            const quint32 u = get32(p);
            float x;
            std::memcpy(&x, &u, 4);
            return store::Value::real(singleAsTyped(x));
        }
        case MDB_DOUBLE: need(8); return store::Value::real(getDouble(p));
        case MDB_DATETIME: {
            need(8);
            const double days = getDouble(p);
            if (!std::isfinite(days) || std::fabs(days) > 2958465.0) // past 31/12/9999
                fail(column, msg::oldFileUnreadableValue());
            return store::Value::text(jetDateToIso(days));
        }
        case MDB_TEXT:
        case MDB_MEMO: {
            // Text keeps its bytes in the row itself; Memo goes through longValue, which may
            // follow pointers to other pages.
            const QByteArray bytes = c.col_type == MDB_TEXT ? QByteArray(reinterpret_cast<const char *>(p), f.siz)
                                                            : longValue(column, p, f.siz);
            QString text = decodeText(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
            // Only Text columns with a width are checked, counting decoded characters; LongText is
            // never limited.
            if (want.kind == store::Kind::Text && want.width > 0 && text.size() > want.width)
                fail(column, msg::oldFileTextTooWide(int(text.size()), want.width));
            return store::Value::text(std::move(text));
        }
        }
        // Any other column type is refused as unreadable.
        fail(column, msg::oldFileUnreadableValue());
        return {};
    };
    auto deliver = [&](int rowStart, size_t rowSize) {
        // rowNumber counts every delivered row, overflowed ones included, and is what readRows
        // returns.
        ++rowNumber;
        // A row shorter than 2 bytes, or one that runs past the page, is refused before
        // mdb_crack_row reads it.
        if (rowStart + qint64(rowSize) > pageSize || rowSize < 2
            || mdb_crack_row(t, rowStart, rowSize, fields.data()) < 0)
            throw terral::Error(terral::Error::Code::Damaged,
                                msg::oldFileRowUnreadable(tableName, rowNumber));
        for (size_t i = 0; i < fileColumns.size(); ++i) {
            const int at = fileColumns[i];
            // Schema columns the file lacks get null in every row.
            if (at < 0) {
                values[i] = store::Value::null();
                continue;
            }
            const auto *c = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, guint(at)));
            values[i] = decode(int(i), *c, fields[size_t(at)]);
        }
        // The sink is handed the same vector for every row, overwritten before the next call.
        sink(values);
    };

    // The data pages are walked here directly: each page's row count is read at rowCountAt, and
    // each row's start word is found with mdb_find_row.
    mdb_rewind_table(t);
    while (int page = mdb_read_next_dpg(t)) {
        const int rows = get16(mdb->pg_buf + rowCountAt);
        for (int r = 0; r < rows; ++r) {
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, r, &start, &size))
                throw terral::Error(terral::Error::Code::Damaged, msg::oldFileRowUnreadable(tableName, rowNumber + 1));
            // Deleted rows are skipped and not counted.
            if (start & deletedRow)
                continue;
            if (start & overflowRow) {
                // The row lives where the pointer says; read it there, then come back.
                const int at = start & offsetMask;
                if (at + 4 > pageSize)
                    throw terral::Error(terral::Error::Code::Damaged, msg::oldFileRowUnreadable(tableName, rowNumber + 1));
                const quint32 pageRow = get32(mdb->pg_buf + at);
                // The pointer's high bits name the page and its low byte the row. The target must
                // read in full and must be neither deleted nor another pointer.
                if (mdb_read_pg(mdb, pageRow >> 8) != pageSize || mdb_find_row(mdb, int(pageRow & 0xff), &start, &size)
                    || (start & (deletedRow | overflowRow)))
                    throw terral::Error(terral::Error::Code::Damaged, msg::oldFileRowUnreadable(tableName, rowNumber + 1));
                deliver(start & offsetMask, size);
                // deliver read from the other page, so the current page is read back before its
                // next row is looked up; without this, later rows would be taken from the wrong
                // page.
                if (mdb_read_pg(mdb, page) != pageSize)
                    throw terral::Error(terral::Error::Code::Damaged, msg::oldFileRowUnreadable(tableName, rowNumber));
                continue;
            }
            deliver(start & offsetMask, size);
        }
    }
    return rowNumber;
}

} // namespace oldfile
