#pragma once
#include <QFile>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// A small writer of Access 2000 (Jet 4) files, for fixtures: the header page, the catalog,
// one definition page per table, data pages filled from the end, long values on their own
// pages, the usage maps that lead a reader to a table's pages. No indexes.
namespace jetfixture {

enum class Type : unsigned char {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Money = 0x05,  // qint64 ten-thousandths
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08, // double: days since 30/12/1899, the time of day as the fraction
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c
};

struct Column {
    QString name;
    Type type;
    int width = 0;          // characters, text columns only
    bool compressed = true; // text stored with Jet 4's one-byte compression where it can be
};

// No value is NULL.
using Cell = std::optional<QVariant>;

// What the header says the file is.
enum class Header { Jet4, Jet3, Ace };

class JetWriter
{
public:
    explicit JetWriter(const QString &path, Header header = Header::Jet4);
    ~JetWriter();

    // Tables are added before their rows; returns the table's number for addRow.
    int addTable(const QString &name, std::vector<Column> columns);
    // A catalog entry that is no table: 5 a query, -32768 a form.
    void addObject(const QString &name, int type);
    // Row flags a deleted row carries: what Access sets (both bits) or only the documented bit.
    static constexpr quint16 deletedByAccess = 0xC000;
    static constexpr quint16 deletedDocumented = 0x8000;
    void addRow(int table, const std::vector<Cell> &cells, quint16 deletedFlags = 0);
    // What Access keeps in the first page when a person sets a database password or encodes the
    // file: the password masked with the creation date's whole days, and the page key.
    void setCreated(double days) { m_created = days; }
    void setPassword(const QString &password) { m_password = password; }
    void setDatabaseKey(quint32 key) { m_databaseKey = key; }
    // Writes the catalog, the definitions and the maps. Throws std::runtime_error on a write failure.
    void finish();
    int pageCount() const { return m_nextPage; }

    // Days since 30/12/1899 as Access stores a date and time of day.
    static double days(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

private:
    struct Table;
    struct PageUse;
    QByteArray encodeRow(const Table &t, const std::vector<Cell> &cells);
    QByteArray encodeMemo(const Column &c, const QString &text);
    void placeRow(Table &t, const QByteArray &row, quint16 flags);
    void flushPage(Table &t);
    void writePage(int page, const QByteArray &bytes);
    QByteArray definitionPage(const Table &t, quint32 usageRow) const;

    QFile m_file;
    Header m_header;
    int m_nextPage = 4; // 0 header, 1 usage maps, 2 catalog definition, 3 first catalog data page
    std::vector<Table *> m_tables;
    std::vector<std::pair<QString, int>> m_objects;
    bool m_finished = false;
    double m_created = 0;
    QString m_password;
    quint32 m_databaseKey = 0;
};

} // namespace jetfixture
