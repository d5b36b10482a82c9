/*
 * Writes a Jet-format database file page by page, for tests. The constructor opens the file and
 * places the catalog table first, at definition page 2. addTable gives each later table the next
 * page from m_nextPage for its definition, and addRow encodes rows and buffers them per table,
 * writing a data page whenever the next row would not fit. finish must come last: it flushes the
 * remaining rows, writes the catalog's rows starting at page 3, then the usage maps on page 1,
 * each table's definition page, and the header on page 0, and finally sizes the file. Because
 * pages come from one counter, page numbers follow the order of calls.
 */
#include "jetwriter.h"
#include <QDate>
#include <QDateTime>
#include <cstring>
#include <stdexcept>

namespace jetfixture {

namespace {

constexpr int pageSize = 4096;
constexpr int dataHeader = 14; // type, 1, free space, definition page, 4 unknown, row count
// This is the room for one chunk on a long-value page: the page less the data header, one 2-byte
// row slot and the 4-byte pointer to the next chunk, that is 4096 - 14 - 2 - 4 = 4076 bytes.
constexpr int longValueChunk = pageSize - dataHeader - 2 - 4;
// A usage-map row holds 17 four-byte bitmap page numbers; one bitmap page covers the bits of the
// bytes after its 4-byte header, (4096 - 4) * 8 = 32736 pages.
constexpr int mapPointers = 17;
constexpr int mapBits = (pageSize - 4) * 8;

// All multi-byte values are written least significant byte first.
void put16(QByteArray &b, int at, quint16 v) { b[at] = char(v & 0xff); b[at + 1] = char(v >> 8); }
void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
void add16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
void add32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
void add64(QByteArray &b, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
void addDouble(QByteArray &b, double d) { quint64 v; std::memcpy(&v, &d, 8); add64(b, v); }

// This is the byte size in a row's fixed part; Bool takes none because its value is the presence
// bit, and -1 marks text, memo and OLE as variable.
int fixedSize(Type t)
{
    switch (t) {
    case Type::Bool: return 0;
    case Type::Byte: return 1;
    case Type::Int: return 2;
    case Type::Long: case Type::Float: return 4;
    case Type::Money: case Type::Double: case Type::DateTime: return 8;
    default: return -1; // variable
    }
}

// Each UTF-16 unit becomes two bytes, low byte first, with no terminator.
QByteArray ucs2(const QString &s)
{
    QByteArray b;
    for (QChar c : s)
        add16(b, c.unicode());
    return b;
}

// Jet 4's compression: a 0xFF 0xFE mark, then one byte per character, a zero byte switching to
// and from two-byte characters. A two-byte character whose low byte is zero cannot be told from
// the switch, so such a text stays uncompressed.
QByteArray jetText(const QString &s, bool compress)
{
    if (!compress || s.isEmpty())
        return ucs2(s);
    for (QChar c : s)
        if ((c.unicode() & 0xff) == 0)
            return ucs2(s);
    // For example, "Aé€" gives FF FE 41 E9 00 AC 20: one byte each for 'A' and 'é', a zero to
    // switch, then '€' as two bytes.
    QByteArray b("\xff\xfe", 2);
    bool oneByte = true;
    for (QChar c : s) {
        const bool small = c.unicode() <= 0xff;
        if (small != oneByte) {
            b.append('\0');
            oneByte = small;
        }
        if (small)
            b.append(char(c.unicode()));
        else
            add16(b, c.unicode());
    }
    return b;
}

// The header's key block is hidden under RC4 with a fixed key; a reader takes it off first.
void rc4(unsigned char *data, int length)
{
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // This is the RC4 key schedule followed by its keystream XOR, so applying it a second time
    // restores the bytes.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

} // namespace

// Holds a table's columns, the row layout that layOut computes, and the rows buffered for the data
// page being filled; fixedOffset is -1 for variable columns and varNumber is -1 for fixed ones.
struct JetWriter::Table {
    QString name;
    std::vector<Column> columns;
    std::vector<int> fixedOffset; // per column, fixed ones
    std::vector<int> varNumber;   // per column, variable ones
    int fixedBytes = 0;
    int varColumns = 0;
    int definitionPage = 0;
    bool system = false;
    // Counts the rows placed with no flags; it becomes the row count on the definition page.
    quint32 liveRows = 0;
    std::vector<int> pages;          // data pages, in order
    std::vector<QByteArray> pending; // rows of the page being filled
    std::vector<quint16> pendingFlags;
    // Sums the sizes of the buffered rows, not counting their 2-byte slots.
    int pendingBytes = 0;
};

JetWriter::JetWriter(const QString &path, Header header) : m_file(path), m_header(header)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + path.toStdString());
    // The catalog comes first, at its fixed page.
    auto *catalog = new Table;
    catalog->name = QStringLiteral("MSysObjects");
    catalog->system = true;
    catalog->definitionPage = 2;
    catalog->columns = {{QStringLiteral("Id"), Type::Long},
                        {QStringLiteral("ParentId"), Type::Long},
                        {QStringLiteral("Name"), Type::Text, 128},
                        {QStringLiteral("Type"), Type::Int},
                        {QStringLiteral("Flags"), Type::Long},
                        {QStringLiteral("LvProp"), Type::Ole}};
    m_tables.push_back(catalog);
}

JetWriter::~JetWriter()
{
    for (Table *t : m_tables)
        delete t;
}

double JetWriter::days(int year, int month, int day, int hour, int minute, int second)
{
    // For example, 1899-12-30 12:00 gives 0.5, and 1899-12-29 06:00 gives whole -1 with the
    // quarter day subtracted, -1.25.
    const qint64 whole = QDate(1899, 12, 30).daysTo(QDate(year, month, day));
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the zero date the whole days count down while the time of day still counts up.
    return whole < 0 ? double(whole) - time : double(whole) + time;
}

int JetWriter::addTable(const QString &name, std::vector<Column> columns)
{
    auto *t = new Table;
    t->name = name;
    t->columns = std::move(columns);
    // The definition page is only reserved here; it is written in finish, once the row count and
    // usage row are known.
    t->definitionPage = m_nextPage++;
    m_tables.push_back(t);
    return int(m_tables.size()) - 1;
}

void JetWriter::addObject(const QString &name, int type) { m_objects.emplace_back(name, type); }

void JetWriter::writePage(int page, const QByteArray &bytes)
{
    // Content shorter than a page is padded with zeros, and longer content is cut to a page.
    QByteArray whole = bytes;
    whole.resize(pageSize, '\0');
    // Each page is sought to by its number, so pages may be written in any order.
    if (!m_file.seek(qint64(page) * pageSize) || m_file.write(whole) != pageSize)
        throw std::runtime_error("cannot write page " + std::to_string(page));
}

// Fixed columns get consecutive offsets in column order, and variable columns are numbered in
// column order; for example, Long, Text, Double gives offsets 0 and 4, fixedBytes 12, and the Text
// as variable 0.
static void layOut(std::vector<Column> &columns, std::vector<int> &fixedOffset, std::vector<int> &varNumber,
                   int &fixedBytes, int &varColumns)
{
    fixedOffset.assign(columns.size(), -1);
    varNumber.assign(columns.size(), -1);
    fixedBytes = 0;
    varColumns = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int size = fixedSize(columns[i].type);
        if (size >= 0) {
            fixedOffset[i] = fixedBytes;
            fixedBytes += size;
        } else {
            varNumber[i] = varColumns++;
        }
    }
}

QByteArray JetWriter::encodeMemo(const Column &c, const QString &text)
{
    // Compression is tried only for texts of up to 1024 characters; the encoded size then chooses
    // among three forms: inline up to 200 bytes, one long-value page, or a chain of pages.
    const QByteArray data = jetText(text, c.compressed && text.size() <= 1024);
    QByteArray field;
    if (data.size() <= 200) {
        // The 12-byte field starts with the length, whose top bits tell the forms apart:
        // 0x80000000 for inline, 0x40000000 for one page, and none for a chain.
        add32(field, 0x80000000u | quint32(data.size()));
        add32(field, 0);
        add32(field, 0);
        return field + data;
    }
    // A single page holds up to longValueChunk + 4 = 4080 bytes, because it needs no next-page
    // pointer.
    if (data.size() <= longValueChunk + 4) {
        const int page = m_nextPage++;
        QByteArray p(pageSize, '\0');
        p[0] = 0x01; p[1] = 0x01;
        p.replace(4, 4, "LVAL");
        put16(p, 12, 1);
        put16(p, 14, quint16(pageSize - data.size()));
        // The data sits at the page's end, with its start in the one row slot at offset 14.
        p.replace(pageSize - data.size(), data.size(), data);
        writePage(page, p);
        add32(field, 0x40000000u | quint32(data.size()));
        // The page number sits above the lowest byte, which holds row 0 of that page.
        add32(field, quint32(page) << 8);
        add32(field, 0);
        return field;
    }
    // For example, 10000 bytes need ceil(10000 / 4076) = 3 pages, reserved as one run so that each
    // page can point at first + i + 1.
    const int chunks = int((data.size() + longValueChunk - 1) / longValueChunk);
    const int first = m_nextPage;
    m_nextPage += chunks;
    for (int i = 0; i < chunks; ++i) {
        QByteArray row;
        // Each chunk starts with a pointer to row 0 of the next page; the last chunk's pointer is
        // 0.
        add32(row, i + 1 < chunks ? quint32(first + i + 1) << 8 : 0);
        row += data.mid(qsizetype(i) * longValueChunk, longValueChunk);
        QByteArray p(pageSize, '\0');
        p[0] = 0x01; p[1] = 0x01;
        p.replace(4, 4, "LVAL");
        put16(p, 12, 1);
        put16(p, 14, quint16(pageSize - row.size()));
        p.replace(pageSize - row.size(), row.size(), row);
        writePage(first + i, p);
    }
    add32(field, quint32(data.size()));
    add32(field, quint32(first) << 8);
    add32(field, 0);
    return field;
}

// A row holds the column count, the fixed bytes, the variable data, the variable offsets from last
// to first, the variable count, and the presence mask.
QByteArray JetWriter::encodeRow(const Table &t, const std::vector<Cell> &cells)
{
    if (cells.size() != t.columns.size())
        throw std::runtime_error("row of " + t.name.toStdString() + " has the wrong number of cells");
    const int n = int(t.columns.size());
    QByteArray row;
    add16(row, quint16(n));
    QByteArray fixed(t.fixedBytes, '\0');
    QByteArray mask((n + 7) / 8, '\0');
    std::vector<QByteArray> vars(size_t(t.varColumns));
    for (int i = 0; i < n; ++i) {
        const Column &c = t.columns[size_t(i)];
        const Cell &cell = cells[size_t(i)];
        bool present = cell.has_value();
        QByteArray v;
        if (present) {
            const QVariant &x = *cell;
            switch (c.type) {
            // A false Bool clears presence even when the cell has a value.
            case Type::Bool: present = x.toBool(); break; // the mask bit is the value
            case Type::Byte: v.append(char(x.toInt())); break;
            case Type::Int: add16(v, quint16(qint16(x.toInt()))); break;
            // Values outside 32 bits are cut to their low 32 bits.
            case Type::Long: add32(v, quint32(qint32(x.toLongLong()))); break;
            // Money expects integer ten-thousandths, as cellOf supplies them.
            case Type::Money: add64(v, quint64(x.toLongLong())); break;
            case Type::Float: { float f = x.toFloat(); quint32 u; std::memcpy(&u, &f, 4); add32(v, u); break; }
            case Type::Double: case Type::DateTime: addDouble(v, x.toDouble()); break;
            case Type::Text: v = jetText(x.toString(), c.compressed); break;
            case Type::Memo: v = encodeMemo(c, x.toString()); break;
            case Type::Ole: v = x.toByteArray(); break;
            }
        }
        if (present)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        // A null fixed column leaves its zeros, and a null variable column stays empty, so its
        // offset equals the next one's.
        if (t.fixedOffset[size_t(i)] >= 0)
            fixed.replace(t.fixedOffset[size_t(i)], v.size(), v);
        else if (cell.has_value())
            vars[size_t(t.varNumber[size_t(i)])] = v;
    }
    row += fixed;
    std::vector<int> offsets;
    for (const QByteArray &v : vars) {
        offsets.push_back(int(row.size()));
        row += v;
    }
    if (t.varColumns > 0) {
        // For example, two variable columns starting at 20 and 25 and ending at 30 are written as
        // 30, 25, 20, then the count 2.
        offsets.push_back(int(row.size())); // end of the variable data
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            add16(row, quint16(*it));
        add16(row, quint16(t.varColumns));
    }
    row += mask;
    return row;
}

void JetWriter::placeRow(Table &t, const QByteArray &row, quint16 flags)
{
    // Every row needs its bytes plus a 2-byte slot within the page after the 14-byte header.
    if (row.size() + 2 > pageSize - dataHeader)
        throw std::runtime_error("row too long for a page");
    // The page is flushed when the buffered rows, this row, and a slot for each would pass 4082
    // bytes.
    if (t.pendingBytes + row.size() + 2 * (int(t.pending.size()) + 1) > pageSize - dataHeader)
        flushPage(t);
    t.pending.push_back(row);
    t.pendingFlags.push_back(flags);
    t.pendingBytes += int(row.size());
    // Nonzero flags mark deleted rows, which are stored but not counted.
    if (!flags)
        ++t.liveRows;
}

void JetWriter::flushPage(Table &t)
{
    if (t.pending.empty())
        return;
    const int page = m_nextPage++;
    QByteArray p(pageSize, '\0');
    p[0] = 0x01; p[1] = 0x01;
    const int rows = int(t.pending.size());
    // Free space is what is left after the header, the slots and the rows.
    put16(p, 2, quint16(pageSize - dataHeader - 2 * rows - t.pendingBytes));
    put32(p, 4, quint32(t.definitionPage));
    put16(p, 12, quint16(rows));
    // Rows are packed downward from the page's end in order, and each slot holds its row's start
    // with the flags ORed in.
    int end = pageSize;
    for (int r = 0; r < rows; ++r) {
        const QByteArray &row = t.pending[size_t(r)];
        end -= int(row.size());
        p.replace(end, row.size(), row);
        put16(p, dataHeader + 2 * r, quint16(end | t.pendingFlags[size_t(r)]));
    }
    writePage(page, p);
    t.pages.push_back(page);
    t.pending.clear();
    t.pendingFlags.clear();
    t.pendingBytes = 0;
}

void JetWriter::addRow(int table, const std::vector<Cell> &cells, quint16 deletedFlags)
{
    Table &t = *m_tables.at(size_t(table));
    // The layout is computed on a table's first row; finish computes it for tables that got no
    // rows.
    if (t.fixedOffset.empty())
        layOut(t.columns, t.fixedOffset, t.varNumber, t.fixedBytes, t.varColumns);
    placeRow(t, encodeRow(t, cells), deletedFlags);
}

// The definition holds a block with the row count, the column counts and the usage row (twice),
// then a 25-byte descriptor per column and the UCS-2 names, ending with 0xffff.
QByteArray JetWriter::definitionPage(const Table &t, quint32 usageRow) const
{
    QByteArray p;
    p.append(char(0x02)).append(char(0x01));
    add16(p, 0);
    add32(p, 0); // no next definition page
    QByteArray block;
    add32(block, 0); // length, set below
    add32(block, 0);
    add32(block, t.liveRows);
    add32(block, 0);        // autonumber
    block.append(char(1)).append(3, '\0');
    add32(block, 0);
    block.append(8, '\0');
    block.append(char(t.system ? 0x53 : 0x4e));
    add16(block, quint16(t.columns.size()));
    add16(block, quint16(t.varColumns));
    add16(block, quint16(t.columns.size()));
    add32(block, 0); // logical indexes
    add32(block, 0); // index entries
    add32(block, usageRow);
    add32(block, usageRow);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        const bool fixed = t.fixedOffset[i] >= 0;
        block.append(char(c.type));
        add32(block, 0);
        add16(block, quint16(i));
        add16(block, quint16(fixed ? 0 : t.varNumber[i]));
        add16(block, quint16(i));
        add16(block, c.type == Type::Text || c.type == Type::Memo ? 0x409 : 0);
        add16(block, 0);
        block.append(char((fixed ? 0x01 : 0) | 0x02));
        block.append(char((c.type == Type::Text || c.type == Type::Memo) && c.compressed ? 0x01 : 0));
        add32(block, 0);
        add16(block, quint16(fixed ? t.fixedOffset[i] : 0));
        // Text declares twice its width in bytes, Bool declares 1, other variable columns 0, and
        // fixed columns their size.
        add16(block, quint16(c.type == Type::Text ? c.width * 2 : c.type == Type::Bool ? 1 : qMax(0, fixedSize(c.type))));
    }
    for (const Column &c : t.columns) {
        const QByteArray name = ucs2(c.name);
        add16(block, quint16(name.size()));
        block += name;
    }
    add16(block, 0xffff);
    // The block's length is only known now, so it is written back into the first word.
    put32(block, 0, quint32(block.size()));
    p += block;
    if (p.size() > pageSize)
        throw std::runtime_error("table definition longer than a page");
    // Free space is counted on the definition page.
    put16(p, 2, quint16(pageSize - p.size() - 8));
    return p;
}

void JetWriter::finish()
{
    // A second call does nothing, so the file is closed only once.
    if (m_finished)
        return;
    m_finished = true;
    Table &catalog = *m_tables.front();
    // Even tables with no rows need a layout for their definition pages.
    for (size_t i = 1; i < m_tables.size(); ++i)
        if (m_tables[i]->fixedOffset.empty())
            layOut(m_tables[i]->columns, m_tables[i]->fixedOffset, m_tables[i]->varNumber,
                   m_tables[i]->fixedBytes, m_tables[i]->varColumns);
    // User tables' last rows get their pages before the catalog's overflow pages and the bitmap
    // pages.
    for (size_t i = 1; i < m_tables.size(); ++i)
        flushPage(*m_tables[i]);

    // The catalog's rows: itself, each table, each other object. Its first data page is page 3.
    layOut(catalog.columns, catalog.fixedOffset, catalog.varNumber, catalog.fixedBytes, catalog.varColumns);
    const int parent = 0x0F000001;
    // The catalog's own row carries Id 2, its definition page; each table's row below uses its
    // definition page as its Id.
    placeRow(catalog, encodeRow(catalog, {QVariant(2), QVariant(parent), QVariant(catalog.name), QVariant(1),
                                          QVariant(qint64(0x80000002u)), std::nullopt}), 0);
    for (size_t i = 1; i < m_tables.size(); ++i)
        placeRow(catalog, encodeRow(catalog, {QVariant(m_tables[i]->definitionPage), QVariant(parent),
                                              QVariant(m_tables[i]->name), QVariant(1), QVariant(0), std::nullopt}), 0);
    int objectId = 0x0F000100;
    for (const auto &[name, type] : m_objects)
        placeRow(catalog, encodeRow(catalog, {QVariant(objectId++), QVariant(parent), QVariant(name),
                                              QVariant(type), QVariant(0), std::nullopt}), 0);
    {
        // the catalog's first page is the reserved page 3; more go where the file ends
        const int saved = m_nextPage;
        // For a moment only page 3 is handed out, so the first catalog page lands there; after it,
        // numbering resumes from saved.
        m_nextPage = 3;
        std::vector<QByteArray> rows = catalog.pending;
        std::vector<quint16> flags = catalog.pendingFlags;
        catalog.pending.clear();
        catalog.pendingFlags.clear();
        catalog.pendingBytes = 0;
        bool firstPage = true;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (catalog.pendingBytes + rows[r].size() + 2 * (int(catalog.pending.size()) + 1) > pageSize - dataHeader) {
                flushPage(catalog);
                if (firstPage) {
                    m_nextPage = saved;
                    firstPage = false;
                }
            }
            catalog.pending.push_back(rows[r]);
            catalog.pendingFlags.push_back(flags[r]);
            catalog.pendingBytes += int(rows[r].size());
        }
        flushPage(catalog);
        // If every row fit on page 3, the loop never restored the counter, so it is restored here.
        if (firstPage)
            m_nextPage = saved;
    }

    // Usage maps: one row per table on page 1, each pointing at bitmap pages of the table's pages.
    QByteArray mapPage(pageSize, '\0');
    mapPage[0] = 0x01; mapPage[1] = 0x01;
    put16(mapPage, 12, quint16(m_tables.size()));
    int end = pageSize;
    for (size_t i = 0; i < m_tables.size(); ++i) {
        const Table &t = *m_tables[i];
        int highest = 0;
        for (int p : t.pages)
            highest = qMax(highest, p);
        // For example, a table whose highest page is below 32736 needs one bitmap page, and one
        // whose highest page is 40000 needs two.
        const int bitmapPages = highest / mapBits + 1;
        if (bitmapPages > mapPointers)
            throw std::runtime_error("file too large for the usage map");
        QByteArray row;
        row.append(char(0x01));
        for (int b = 0; b < mapPointers; ++b) {
            if (b >= bitmapPages) {
                add32(row, 0);
                continue;
            }
            QByteArray bits(pageSize, '\0');
            bits[0] = 0x05; bits[1] = 0x01;
            bool any = false;
            for (int p : t.pages)
                if (p / mapBits == b) {
                    const int bit = p % mapBits;
                    bits[4 + bit / 8] = char(bits[4 + bit / 8] | (1 << (bit % 8)));
                    any = true;
                }
            // A bitmap page with none of this table's pages is not written and its pointer stays
            // 0; a table with no data pages therefore gets all 17 pointers as 0.
            if (!any) {
                add32(row, 0);
                continue;
            }
            const int page = m_nextPage++;
            writePage(page, bits);
            add32(row, quint32(page));
        }
        end -= int(row.size());
        mapPage.replace(end, row.size(), row);
        put16(mapPage, dataHeader + 2 * int(i), quint16(end));
        // Usage row i sits on page 1, so the pointer is page 1 in the upper bytes and i in the
        // lowest.
        writePage(t.definitionPage, definitionPage(t, (1u << 8) | quint32(i)));
    }
    writePage(1, mapPage);

    QByteArray header(pageSize, '\0');
    header[1] = 0x01;
    const char *mark = m_header == Header::Ace ? "Standard ACE DB" : "Standard Jet DB";
    header.replace(4, int(std::strlen(mark)), mark);
    // The version word depends on the Header chosen at construction.
    put32(header, 0x14, m_header == Header::Jet3 ? 0 : m_header == Header::Ace ? 2 : 1);
    QByteArray key(128, '\0');
    // Each field's header offset minus 0x18 is its place in the key block, which starts at 0x18.
    put16(key, 0x3c - 0x18, 1252);
    put16(key, 0x6e - 0x18, 0x409);
    put32(key, 0x3e - 0x18, m_databaseKey);
    std::memcpy(key.data() + (0x72 - 0x18), &m_created, sizeof m_created);
    const quint32 mask = quint32(qint32(m_created));
    // Password characters are XORed alternately with the low and high halves of the mask, for at
    // most 20 characters.
    for (int i = 0; i < m_password.size() && i < 20; ++i)
        put16(key, 0x42 - 0x18 + 2 * i, quint16(m_password[i].unicode() ^ (i % 2 == 0 ? (mask & 0xffff) : (mask >> 16))));
    for (int i = m_password.size(); i < 20; ++i) // an unset password is the mask itself
        put16(key, 0x42 - 0x18 + 2 * i, quint16(i % 2 == 0 ? (mask & 0xffff) : (mask >> 16)));
    rc4(reinterpret_cast<unsigned char *>(key.data()), int(key.size()));
    header.replace(0x18, key.size(), key);
    writePage(0, header);
    // Resizing to m_nextPage pages makes reserved pages that were never written exist, as zeros.
    if (!m_file.resize(qint64(m_nextPage) * pageSize) || !m_file.flush())
        throw std::runtime_error("cannot finish the file");
    m_file.close();
}

} // namespace jetfixture
