#pragma once
#include "store/value.h"
#include <sqlite3.h>

namespace store {

// One value as SQLite hands it over, before it becomes a Value. A text (a blob is read as text)
// is SQLite's own UTF-8, valid until the statement steps on or the value is released.
struct SqliteValue {
    Value::Type type = Value::Null;
    qint64 integer = 0;
    double real = 0;
    const char *text = nullptr;
    int bytes = 0;

    Value toValue() const
    {
        switch (type) {
        case Value::Integer: return Value::integer(integer);
        case Value::Real: return Value::real(real);
        case Value::Text: return Value::text(QString::fromUtf8(text, bytes));
        case Value::Null: break;
        }
        return Value::null();
    }
};

inline SqliteValue readSqliteValue(sqlite3_value *value)
{
    SqliteValue x;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        x.type = Value::Integer;
        x.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        x.type = Value::Real;
        x.real = sqlite3_value_double(value);
        break;
    case SQLITE_NULL: break;
    default:
        x.type = Value::Text;
        // The text first: asking for it may convert the value, and the length is the converted one's.
        x.text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        x.bytes = sqlite3_value_bytes(value);
    }
    return x;
}

// A column of the row the statement stands on.
inline SqliteValue readSqliteColumn(sqlite3_stmt *statement, int column)
{
    return readSqliteValue(sqlite3_column_value(statement, column));
}

} // namespace store
