#pragma once
#include "store/schema.h"
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

namespace store {

// A stored value, as SQLite holds it.
struct Value {
    enum Type : unsigned char { Null, Integer, Real, Text };
    Type type = Null;
    qint64 i = 0;
    double d = 0;
    QString s;

    static Value null() { return {}; }
    static Value integer(qint64 v) { Value x; x.type = Integer; x.i = v; return x; }
    static Value real(double v) { Value x; x.type = Real; x.d = v; return x; }
    static Value text(QString v) { Value x; x.type = Text; x.s = std::move(v); return x; }
    bool isNull() const { return type == Null; }
    bool operator==(const Value &o) const;
};

// Value text: a column value as the user sees and types it, by the user's locale.
namespace valuetext {

// The user's locale; pt_BR where the system gives only C/POSIX.
QLocale locale();
// Tests pin the locale; an unset locale returns to the system's.
void setLocale(const std::optional<QLocale> &locale);

QString dateFormat();          // short date, always with a four-digit year
QString formatDate(const QDate &date);
std::optional<QDate> parseDate(const QString &text); // date alone, whole text

// ISO text as stored ('YYYY-MM-DD' [' HH:MM:SS']) to the user's date text; anything else as it stands.
QString formatStoredDate(const QString &iso);
// The user's date text (a time of day may follow) to ISO storage text.
std::optional<QString> parseDateTimeToIso(const QString &text);

QString formatNumber(double v);
std::optional<double> parseNumber(const QString &text);
std::optional<qint64> parseCount(const QString &text);

// Reading: a stored value of a column of this kind as value text.
QString format(Kind kind, const Value &v);
// Writing: value text to the stored value; throws terral::Error with the user's message.
Value parse(const Column &column, const QString &text, int width = -1);

} // namespace valuetext
} // namespace store
