#include "store/value.h"
#include <atomic>
#include "core/error.h"
#include "core/messages.h"
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace store {

bool Value::operator==(const Value &o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case Null: return true;
    case Integer: return i == o.i;
    case Real: return d == o.d;
    case Text: return s == o.s;
    }
    return false;
}

namespace valuetext {

namespace {
std::optional<QLocale> g_locale;
// Counts setLocale() calls: the caches below compare it, not the locale, as every value is formatted.
std::atomic<int> g_localeGeneration{0};

struct DateShape {
    QString format;      // for display
    QChar separator;
    char order[3];       // 'd', 'M', 'y' in the locale's order
    // The format as fields and literal text when it holds only d, dd, M, MM and yyyy: written by
    // hand, far faster than QDate::toString. Empty when the format needs Qt.
    struct Piece {
        char field; // 'd', 'M', 'y' or 0 for literal text
        int width;
        QString text;
    };
    std::vector<Piece> pieces;
};

DateShape shapeFor(const QLocale &loc)
{
    QString f = loc.dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    DateShape s{f, QLatin1Char('/'), {'d', 'M', 'y'}, {}};
    int n = 0;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if ((i == 0 || f.at(i - 1) != c) && n < 3)
                s.order[n++] = char(c.unicode());
        } else if (!c.isLetter() && n == 1) {
            s.separator = c;
        }
    }
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        int run = 1;
        while (i + run < f.size() && f.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if ((c == QLatin1Char('y') && run != 4) || (c != QLatin1Char('y') && run > 2)) {
                s.pieces.clear();
                break;
            }
            s.pieces.push_back({char(c.unicode()), run, {}});
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            s.pieces.clear();
            break;
        } else {
            s.pieces.push_back({0, 0, f.mid(i, run)});
        }
        i += run;
    }
    return s;
}

const DateShape &shape()
{
    // One per thread: the economics figures are computed off the window's thread.
    thread_local int cachedGeneration = -1;
    thread_local DateShape cached;
    const int generation = g_localeGeneration.load(std::memory_order_acquire);
    if (cached.format.isEmpty() || generation != cachedGeneration) {
        cached = shapeFor(locale());
        cachedGeneration = generation;
    }
    return cached;
}

// The locale as numbers are written and read, with what formatNumber needs of it, made once per
// locale: reports convert hundreds of thousands of values.
struct NumberLocale {
    QLocale base;
    QLocale locale;
    QString decimal;
    QString minus;
    bool asciiDigits = false;
};

const NumberLocale &numbers()
{
    thread_local NumberLocale n;
    thread_local int readyGeneration = -1;
    const int generation = g_localeGeneration.load(std::memory_order_acquire);
    if (generation != readyGeneration) {
        const QLocale loc = locale();
        n.base = loc;
        n.locale = loc;
        n.locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        n.decimal = loc.decimalPoint();
        n.minus = loc.negativeSign();
        n.asciiDigits = loc.zeroDigit() == QLatin1String("0");
        readyGeneration = generation;
    }
    return n;
}

const QLocale &numberLocale() { return numbers().locale; }

bool allDigits(QStringView v, int minLen, int maxLen)
{
    if (v.size() < minLen || v.size() > maxLen)
        return false;
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<QTime> parseTime(QStringView t)
{
    const auto parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int hms[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        if (!allDigits(parts[i], 1, 2))
            return std::nullopt;
        hms[i] = parts[i].toInt();
    }
    QTime time(hms[0], hms[1], hms[2]);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
} // namespace

QLocale locale()
{
    if (g_locale)
        return *g_locale;
    const QLocale sys = QLocale::system();
    if (sys.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return sys;
}

void setLocale(const std::optional<QLocale> &loc)
{
    g_locale = loc;
    g_localeGeneration.fetch_add(1, std::memory_order_release);
}

QString dateFormat() { return shape().format; }

QString formatDate(const QDate &date)
{
    const DateShape &s = shape();
    if (s.pieces.empty() || !date.isValid() || date.year() < 1000 || date.year() > 9999)
        return date.toString(s.format);
    QString out;
    out.reserve(10);
    for (const DateShape::Piece &p : s.pieces) {
        if (!p.field) {
            out += p.text;
            continue;
        }
        const int v = p.field == 'd' ? date.day() : p.field == 'M' ? date.month() : date.year();
        if (p.width == 2 && v < 10)
            out += QLatin1Char('0');
        out += QString::number(v);
    }
    return out;
}

std::optional<QDate> parseDate(const QString &text)
{
    const DateShape &s = shape();
    const auto parts = QStringView(text).trimmed().split(s.separator);
    if (parts.size() != 3)
        return std::nullopt;
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        const bool year = s.order[i] == 'y';
        if (!allDigits(parts[i], year ? 4 : 1, year ? 4 : 2))
            return std::nullopt;
        const int v = parts[i].toInt();
        (s.order[i] == 'd' ? d : s.order[i] == 'M' ? m : y) = v;
    }
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString formatStoredDate(const QString &iso)
{
    // The plain 'YYYY-MM-DD' the program writes, read without the expression below.
    if (iso.size() == 10 && iso.at(4) == QLatin1Char('-') && iso.at(7) == QLatin1Char('-')) {
        const QStringView v(iso);
        if (allDigits(v.mid(0, 4), 4, 4) && allDigits(v.mid(5, 2), 2, 2) && allDigits(v.mid(8, 2), 2, 2)) {
            const QDate date(v.mid(0, 4).toInt(), v.mid(5, 2).toInt(), v.mid(8, 2).toInt());
            return date.isValid() ? formatDate(date) : iso;
        }
    }
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?(?:\\.\\d+)?)?$"));
    const auto m = re.match(iso);
    if (!m.hasMatch())
        return iso;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    if (!date.isValid())
        return iso;
    QString out = formatDate(date);
    if (m.hasCaptured(4)) {
        const QTime t(m.capturedView(4).toInt(), m.capturedView(5).toInt(),
                      m.hasCaptured(6) ? m.capturedView(6).toInt() : 0);
        if (t != QTime(0, 0))
            out += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    }
    return out;
}

std::optional<QString> parseDateTimeToIso(const QString &text)
{
    const QString t = text.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    const auto date = parseDate(space < 0 ? t : t.left(space));
    if (!date)
        return std::nullopt;
    QString iso = date->toString(Qt::ISODate);
    if (space >= 0) {
        const auto time = parseTime(QStringView(t).mid(space + 1).trimmed());
        if (!time)
            return std::nullopt;
        if (*time != QTime(0, 0))
            iso += QLatin1Char(' ') + time->toString(QStringLiteral("HH:mm:ss"));
    }
    return iso;
}

QString formatNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    const NumberLocale &n = numbers();
    if (n.asciiDigits && std::isnormal(v)) {
        // What toString(v, 'g', 15) gives, without its cost, whenever the shortest digits that read
        // back as v number 15 or fewer (so they are also the 15 rounded ones): typed values always.
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific);
        *r.ptr = '\0';
        const char *e = std::find(buf, r.ptr, 'e');
        char digits[24];
        int count = 0;
        for (const char *p = buf; p < e && count < 16; ++p)
            if (*p != '.')
                digits[count++] = *p;
        const int exp10 = std::atoi(e + 1);
        const bool scientific = exp10 < -4 || exp10 >= 15;
        // Qt writes a negative exponent with the locale's own minus sign; that stays Qt's to do.
        if (count <= 15 && !(scientific && exp10 < 0 && n.minus != QLatin1String("-"))) {
            QString s;
            s.reserve(count + 8);
            if (v < 0)
                s += n.minus;
            if (scientific) {
                // 1e+20 and 1e-05 read as 1E20 and 1E-5
                s += QLatin1Char(digits[0]);
                if (count > 1) {
                    s += n.decimal;
                    s += QLatin1String(digits + 1, count - 1);
                }
                s += QLatin1Char('E');
                s += QString::number(exp10);
            } else if (exp10 >= 0) {
                const int whole = exp10 + 1;
                s += QLatin1String(digits, std::min(count, whole));
                for (int k = count; k < whole; ++k)
                    s += QLatin1Char('0');
                if (count > whole) {
                    s += n.decimal;
                    s += QLatin1String(digits + whole, count - whole);
                }
            } else {
                s += QLatin1Char('0');
                s += n.decimal;
                for (int k = -1; k > exp10; --k)
                    s += QLatin1Char('0');
                s += QLatin1String(digits, count);
            }
            return s;
        }
    }
    QString s = numberLocale().toString(v, 'g', 15);
    const QString exp = numberLocale().exponential();
    const int e = s.indexOf(exp, 0, Qt::CaseInsensitive);
    if (e >= 0) {
        // 1e+20 and 1e-05 read as 1E20 and 1E-5
        QString mant = s.left(e);
        QString power = s.mid(e + exp.size());
        bool neg = power.startsWith(QLatin1Char('-'));
        if (power.startsWith(QLatin1Char('+')) || neg)
            power.remove(0, 1);
        while (power.size() > 1 && power.startsWith(QLatin1Char('0')))
            power.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + power;
    }
    return s;
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double v = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> parseCount(const QString &text)
{
    bool ok = false;
    const qint64 v = numberLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString format(Kind kind, const Value &v)
{
    switch (v.type) {
    case Value::Null: return QString();
    case Value::Integer:
        if (kind == Kind::Number || kind == Kind::Quantity || kind == Kind::Count)
            return v.i == 0 ? QStringLiteral("0") : numberLocale().toString(v.i);
        return QString::number(v.i);
    case Value::Real:
        return formatNumber(v.d);
    case Value::Text:
        return kind == Kind::Date ? formatStoredDate(v.s) : v.s;
    }
    return QString();
}

Value parse(const Column &column, const QString &text, int width)
{
    if (text.isEmpty())
        return Value::null();
    const QString field = QLatin1String(column.name);
    switch (column.kind) {
    case Kind::Text:
    case Kind::LongText: {
        const int w = width >= 0 ? width : column.width;
        if (column.kind == Kind::Text && w > 0 && text.size() > w)
            throw terral::Error(terral::Error::Code::TooLong, terral::messages::textTooLong(field, w), QString(), field);
        return Value::text(text);
    }
    case Kind::Date: {
        const auto iso = parseDateTimeToIso(text);
        if (!iso)
            throw terral::Error(terral::Error::Code::InvalidValue, terral::messages::notAValidDate(text));
        return Value::text(*iso);
    }
    case Kind::Number:
    case Kind::Quantity: {
        const auto v = parseNumber(text);
        if (!v)
            throw terral::Error(terral::Error::Code::InvalidValue, terral::messages::notAValidNumber(text, field));
        return Value::real(*v);
    }
    case Kind::Count: {
        const auto v = parseCount(text);
        if (!v)
            throw terral::Error(terral::Error::Code::InvalidValue, terral::messages::notAValidInteger(text, field));
        return Value::integer(*v);
    }
    }
    return Value::text(text);
}

} // namespace valuetext
} // namespace store
