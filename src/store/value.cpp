#include "store/value.h"
#include <atomic>
#include "core/error.h"
#include "core/messages.h"
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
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

namespace {
// The shape's pieces filled from a day known to be valid, of a year with four digits; written into
// one buffer, since a date is read in every row of most exports.
QString formatDay(const DateShape &s, int year, int month, int day)
{
    char16_t out[64];
    char16_t *o = out;
    for (const DateShape::Piece &p : s.pieces) {
        if (!p.field) {
            if (o - out + p.text.size() > 48)
                return QDate(year, month, day).toString(s.format);
            for (const QChar c : p.text)
                *o++ = c.unicode();
            continue;
        }
        const int v = p.field == 'd' ? day : p.field == 'M' ? month : year;
        if (p.width == 2 && v < 10)
            *o++ = u'0';
        char digits[12];
        const char *end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        for (const char *d = digits; d < end; ++d)
            *o++ = char16_t(*d);
    }
    return QString(reinterpret_cast<const QChar *>(out), o - out);
}

int digitsValue(QStringView v)
{
    int n = 0;
    for (const QChar c : v)
        n = n * 10 + (c.unicode() - '0');
    return n;
}
} // namespace

QString formatDate(const QDate &date)
{
    const DateShape &s = shape();
    if (s.pieces.empty() || !date.isValid() || date.year() < 1000 || date.year() > 9999)
        return date.toString(s.format);
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    return formatDay(s, year, month, day);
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
            const int year = digitsValue(v.mid(0, 4)), month = digitsValue(v.mid(5, 2)), day = digitsValue(v.mid(8, 2));
            if (!QDate::isValid(year, month, day))
                return iso;
            const DateShape &s = shape();
            return s.pieces.empty() || year < 1000 ? formatDate(QDate(year, month, day)) : formatDay(s, year, month, day);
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

namespace {
// The shortest digits that read back as a (positive, normal), at most 16 of them, and the power
// of ten of the first; the count is returned.
int shortestDigits(double a, char digits[24], int &exp10)
{
    // Most stored numbers were typed with a few decimals: found by a multiplication and proved by
    // the division, which reads the decimal back exactly as a string would be read. Below 1E9 a
    // step of 1E-4 is far wider than the value's last bit, so no other digits could read back too.
    if (a >= 1e-4 && a < 1e9) {
        double scale = 1;
        for (int k = 0; k <= 4; ++k, scale *= 10) {
            const double r = std::nearbyint(a * scale);
            if (r / scale != a)
                continue;
            char whole[24];
            int length = int(std::to_chars(whole, whole + sizeof whole, static_cast<long long>(r)).ptr - whole);
            exp10 = length - 1 - k;
            while (length > 1 && whole[length - 1] == '0')
                --length;
            std::copy(whole, whole + length, digits);
            return length;
        }
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific);
    *r.ptr = '\0';
    const char *e = std::find(buf, r.ptr, 'e');
    int count = 0;
    for (const char *p = buf; p < e && count < 16; ++p)
        if (*p != '.')
            digits[count++] = *p;
    exp10 = std::atoi(e + 1);
    return count;
}
} // namespace

QString formatNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    const NumberLocale &n = numbers();
    if (n.asciiDigits && std::isnormal(v)) {
        // What toString(v, 'g', 15) gives, without its cost, whenever the shortest digits that read
        // back as v number 15 or fewer (so they are also the 15 rounded ones): typed values always.
        char digits[24];
        int exp10 = 0;
        const int count = shortestDigits(std::fabs(v), digits, exp10);
        const bool scientific = exp10 < -4 || exp10 >= 15;
        // Qt writes a negative exponent with the locale's own minus sign; that stays Qt's to do.
        if (count <= 15 && !(scientific && exp10 < 0 && n.minus != QLatin1String("-"))
            && n.minus.size() + n.decimal.size() <= 16) {
            // Written into one buffer: a number is read in every cell of every export.
            char16_t out[64];
            char16_t *o = out;
            const auto put = [&o](const QString &t) {
                for (const QChar c : t)
                    *o++ = c.unicode();
            };
            const auto putDigits = [&o](const char *from, int length) {
                for (int i = 0; i < length; ++i)
                    *o++ = char16_t(from[i]);
            };
            if (v < 0)
                put(n.minus);
            if (scientific) {
                // 1e+20 and 1e-05 read as 1E20 and 1E-5
                putDigits(digits, 1);
                if (count > 1) {
                    put(n.decimal);
                    putDigits(digits + 1, count - 1);
                }
                *o++ = u'E';
                char power[8];
                putDigits(power, int(std::to_chars(power, power + sizeof power, exp10).ptr - power));
            } else if (exp10 >= 0) {
                const int whole = exp10 + 1;
                putDigits(digits, std::min(count, whole));
                for (int k = count; k < whole; ++k)
                    *o++ = u'0';
                if (count > whole) {
                    put(n.decimal);
                    putDigits(digits + whole, count - whole);
                }
            } else {
                *o++ = u'0';
                put(n.decimal);
                for (int k = -1; k > exp10; --k)
                    *o++ = u'0';
                putDigits(digits, count);
            }
            return QString(reinterpret_cast<const QChar *>(out), o - out);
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
        if (kind == Kind::Number || kind == Kind::Quantity || kind == Kind::Count) {
            const NumberLocale &n = numbers();
            if (!n.asciiDigits || v.i == std::numeric_limits<qint64>::min())
                return numberLocale().toString(v.i);
            // The locale's digits without groups, as its own writer gives them, at a fraction of the cost.
            char digits[24];
            const int length = int(std::to_chars(digits, digits + sizeof digits, v.i < 0 ? -v.i : v.i).ptr - digits);
            QString s = v.i < 0 ? n.minus : QString();
            s += QLatin1String(digits, length);
            return s;
        }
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
