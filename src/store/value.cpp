#include "value.h"
#include "storeerror.h"
#include <QRegularExpression>
#include <cmath>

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

struct DateShape {
    QString format;      // for display
    QChar separator;
    char order[3];       // 'd', 'M', 'y' in the locale's order
};

DateShape shapeFor(const QLocale &loc)
{
    QString f = loc.dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    DateShape s{f, QLatin1Char('/'), {'d', 'M', 'y'}};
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
    return s;
}

const DateShape &shape()
{
    static QString cachedName;
    static DateShape cached;
    const QLocale loc = locale();
    if (cachedName != loc.name() || cached.format.isEmpty()) {
        cached = shapeFor(loc);
        cachedName = loc.name();
    }
    return cached;
}

QLocale numberLocale()
{
    QLocale loc = locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return loc;
}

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

void setLocale(const std::optional<QLocale> &loc) { g_locale = loc; }

QString dateFormat() { return shape().format; }

QString formatDate(const QDate &date) { return date.toString(shape().format); }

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
            throw Error(QStringLiteral("'%1' is too long for field '%2' (at most %3 characters)")
                            .arg(text, field).arg(w));
        return Value::text(text);
    }
    case Kind::Date: {
        const auto iso = parseDateTimeToIso(text);
        if (!iso)
            throw Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return Value::text(*iso);
    }
    case Kind::Number:
    case Kind::Quantity: {
        const auto v = parseNumber(text);
        if (!v)
            throw Error(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, field));
        return Value::real(*v);
    }
    case Kind::Count: {
        const auto v = parseCount(text);
        if (!v)
            throw Error(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field));
        return Value::integer(*v);
    }
    }
    return Value::text(text);
}

} // namespace valuetext
} // namespace store
