#include "store/dialect.h"
#include "store/database.h"
#include "store/schema.h"
#include <QHash>
#include <QRegularExpression>
#include <functional>

namespace store {
namespace dialect {

namespace {
const auto CI = QRegularExpression::CaseInsensitiveOption;


// Splits the text into code and single-quoted literals so rewrites never touch a literal.
template <typename F>
QString onCode(const QString &in, F f)
{
    QString out, code;
    for (qsizetype i = 0; i < in.size();) {
        if (in.at(i) == QLatin1Char('\'')) {
            out += f(code);
            code.clear();
            qsizetype j = i + 1;
            while (j < in.size()) {
                if (in.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < in.size() && in.at(j + 1) == QLatin1Char('\'')) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += in.mid(i, j - i + 1);
            i = j + 1;
        } else {
            code += in.at(i++);
        }
    }
    out += f(code);
    return out;
}
} // namespace

static Translated translateText(QString sql);

Translated translate(const QStringList &lines)
{
    // Reports run the same few statements once per planting: each text is translated once.
    // Per thread: the economics figures are computed on a thread of their own.
    thread_local QHash<QString, Translated> done;
    QString sql = lines.join(QLatin1Char('\n'));
    auto it = done.constFind(sql);
    if (it == done.constEnd())
        it = done.insert(sql, translateText(sql));
    return *it;
}

static Translated translateText(QString sql)
{
    Translated t;

    // Jet's double-quoted literals are texts.
    thread_local const QRegularExpression dq(QStringLiteral("\"([^\"]*)\""));
    sql = replaceAll(sql, dq, [](const QRegularExpressionMatch &m) {
        QString inner = m.captured(1);
        inner.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    });

    // "<>" against a literal: an empty text is no value, as a null is.
    thread_local const QRegularExpression ne(QStringLiteral("\\b(\\w+)\\s*<>\\s*('(?:[^']|'')*')"));
    sql = replaceAll(sql, ne, [](const QRegularExpressionMatch &m) {
        return QStringLiteral("(%1 <> %2 AND %1 <> '')").arg(m.captured(1), m.captured(2));
    });

    thread_local const QRegularExpression from(QStringLiteral("\\bfrom\\s+(\\w+)"), CI);
    const auto fm = from.match(sql);
    if (fm.hasMatch())
        t.table = fm.captured(1).toUpper();
    const Table *table = schema::table(t.table);

    int params = 0;
    sql = onCode(sql, [&](const QString &code) {
        QString s = code;
        thread_local const QRegularExpression star(QStringLiteral("^(\\s*select)\\s+\\*\\s+(from\\s+\\w+)"), CI);
        if (star.match(s).hasMatch() && table) {
            s.replace(star, QStringLiteral("\\1 rowid AS %1, * \\2").arg(QLatin1String(rowidName)));
            t.rowidColumn = true;
        }
        // LIKE matches the value as the user sees it.
        thread_local const QRegularExpression like(QStringLiteral("\\b(\\w+)\\s+like\\s+(:\\w+|\\?)"), CI);
        s = replaceAll(s, like, [](const QRegularExpressionMatch &m) {
            const QString col = m.captured(1);
            const char kind = char(schema::kindOf(col));
            return QStringLiteral("%1(%2, '%3', %4)").arg(QLatin1String(likeFunction), col, QChar(kind), m.captured(2));
        });
        // " > 01/01/1900" compares a date with a number: it holds for any stored date.
        thread_local const QRegularExpression since(QStringLiteral("\\b(\\w+)\\s*>\\s*\\d{1,2}/\\d{1,2}/\\d{4}"), CI);
        s = replaceAll(s, since, [](const QRegularExpressionMatch &m) {
            return QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(m.captured(1));
        });
        // Positions sort by the table's columns, text without regard to ASCII case, NULL first.
        thread_local const QRegularExpression order(QStringLiteral("\\border\\s+by\\s+(\\d+(?:\\s*,\\s*\\d+)*)"), CI);
        s = replaceAll(s, order, [&](const QRegularExpressionMatch &m) {
            QStringList terms;
            for (const QString &p : m.captured(1).split(QLatin1Char(','))) {
                const int pos = p.trimmed().toInt();
                if (table && pos >= 1 && pos <= int(table->columns.size())) {
                    terms << positionTerms(*table, pos);
                } else {
                    terms << QString::number(t.rowidColumn ? pos + 1 : pos) + QStringLiteral(" COLLATE NOCASE");
                }
            }
            // Rows alike in every term come in key order, whatever plan the engine picks.
            if (t.rowidColumn)
                terms << Database::keyColumn();
            return QStringLiteral("order by ") + terms.join(QStringLiteral(", "));
        });
        thread_local const QRegularExpression param(QStringLiteral(":(\\w+)|\\?"));
        s = replaceAll(s, param, [&](const QRegularExpressionMatch &) { ++params; return QStringLiteral("?"); });
        return s;
    });
    t.parameterCount = params;
    t.sql = sql;
    return t;
}

QStringList positionTerms(const Table &table, int position)
{
    const Column &c = table.columns[size_t(position - 1)];
    const QString name = QLatin1String(c.name);
    if (c.kind == Kind::Date) {
        // As the moment it names: "2021-09-12 00:00:00" ties with "2021-09-12", and the next
        // position decides. A text that is no date sorts with the empty ones, by its text.
        return {QStringLiteral("julianday(%1)").arg(name),
                QStringLiteral("CASE WHEN julianday(%1) IS NULL THEN %1 END COLLATE NOCASE").arg(name)};
    }
    return {name + QStringLiteral(" COLLATE NOCASE")};
}

bool like(const QString &text, const QString &pattern)
{
    // By characters, not UTF-16 units, so that '_' takes one accented letter or emoji whole.
    const QList<uint> t = text.toUcs4();
    const QList<uint> p = pattern.toUcs4();
    const auto fold = [](uint c) { return QChar::toCaseFolded(char32_t(c)); };
    // Greedy, returning only to the last '%': each '%' retried at most once per text position,
    // so at most text x pattern steps, whatever the number of '%'.
    qsizetype ti = 0, pi = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '%') {
            starP = ++pi;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == '_' || fold(p[pi]) == fold(t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

QString createKeysTable(const QString &name)
{
    return QStringLiteral("CREATE TEMP TABLE %1 (k TEXT PRIMARY KEY, line INTEGER) WITHOUT ROWID").arg(name);
}

QString replaceAll(const QString &in, const QRegularExpression &re,
                   const std::function<QString(const QRegularExpressionMatch &)> &f)
{
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(in); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(in).mid(last, m.capturedStart() - last);
        out += f(m);
        last = m.capturedEnd();
    }
    out += QStringView(in).mid(last);
    return out;
}

} // namespace dialect
} // namespace store
