#pragma once
#include "store/schema.h"
#include "store/value.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Reads the earlier version's Access (Jet) file once, read-only, row by row in the order the
// file stores them. Values are decoded here from their stored bytes, not by the library's text
// forms: dates before 1900, currency and the empty text keep what was stored.
namespace oldfile {

struct JetColumn {
    QString name;
    int type = 0;  // the file's column type code
    int width = 0; // characters, text columns
};

class JetReader
{
public:
    // Throws terral::Error when the file cannot be read as an Access database.
    explicit JetReader(const QString &path);
    ~JetReader();
    JetReader(const JetReader &) = delete;
    JetReader &operator=(const JetReader &) = delete;

    // User tables, in catalog order, and the other objects (queries, forms, ...) by name.
    const QStringList &tables() const { return m_tables; }
    const QStringList &otherObjects() const { return m_objects; }
    // The rows the table's definition counts.
    qint64 declaredRows(const QString &table) const;
    // The table's columns in stored order; empty when the file lacks the table.
    std::vector<JetColumn> columns(const QString &table) const;

    // Why a column of this type cannot fill a column of ours; empty when it can.
    static QString kindMismatch(int type, const store::Column &ours);

    // Calls row for every live row of table with one value per entry of `fileColumns` (the
    // file's column index, or -1 for a null), decoded for `ours`, in the file's stored order.
    // A value that cannot be read throws terral::Error naming table, column and row.
    using RowSink = std::function<void(std::vector<store::Value> &values)>;
    qint64 readRows(const store::Table &ours, const std::vector<int> &fileColumns, const RowSink &row);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_path;
    QStringList m_tables;
    QStringList m_objects;
};

// Days since 30/12/1899 (the time of day as the fraction, counting up even before that date) as
// the store's ISO text: a date alone when there is no time of day.
QString jetDateToIso(double days);

} // namespace oldfile
