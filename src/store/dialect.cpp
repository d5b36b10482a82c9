#include "store/dialect.h"
#include "store/database.h"
#include "store/schema.h"
#include <QHash>
#include <QRegularExpression>
#include <functional>
#include <optional>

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

// How Jet sorts a column: text without regard to ASCII case, NULL first; a date as the moment it
// names, so that "2021-09-12 00:00:00" ties with "2021-09-12" and the next term decides; a text
// that is no date sorts with the empty ones, by its text.
struct SortKey {
    QString expression;
    QString collation; // empty: the engine's own comparison
};

std::vector<SortKey> sortKeys(const Column &c)
{
    const QString name = QLatin1String(c.name);
    const QString nocase = QStringLiteral("NOCASE");
    if (c.kind == Kind::Date)
        return {{QStringLiteral("julianday(%1)").arg(name), QString()},
                {QStringLiteral("CASE WHEN julianday(%1) IS NULL THEN %1 END").arg(name), nocase}};
    return {{name, nocase}};
}

QString render(const SortKey &k, bool descending)
{
    QString out = k.expression;
    if (!k.collation.isEmpty())
        out += QStringLiteral(" COLLATE ") + k.collation;
    if (descending)
        out += QStringLiteral(" DESC");
    return out;
}

// A statement split at its clauses, as far as a search composes them:
// "select * from <table> [where <condition>] [order by <term>, ...]", a term being a position or a
// column of the table, with COLLATE and ASC or DESC if given. Keywords inside literals or
// parentheses belong to the condition.
struct Token {
    enum Kind { Word, Number, Literal, Symbol } kind;
    qsizetype at, end;
};

std::vector<Token> tokens(const QString &s)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        const qsizetype at = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            for (++i; i < s.size(); ++i) {
                if (s.at(i) != QLatin1Char('\''))
                    continue;
                if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\'')) {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            out.push_back({Token::Literal, at, i});
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
                ++i;
            out.push_back({Token::Word, at, i});
        } else if (c.isDigit()) {
            while (i < s.size() && s.at(i).isDigit())
                ++i;
            out.push_back({Token::Number, at, i});
        } else {
            out.push_back({Token::Symbol, at, ++i});
        }
    }
    return out;
}

struct OrderTerm {
    const Column *column;
    QString collation; // as written; empty: the column's own
    bool descending = false;
};

struct Clauses {
    const Table *table = nullptr;
    qsizetype whereAt = -1;     // the keyword
    qsizetype conditionAt = -1; // just after it
    qsizetype orderAt = -1;     // "order by"
    qsizetype termsEnd = -1;    // just after the last term
    std::vector<OrderTerm> terms;
};

std::optional<Clauses> clausesOf(const QString &sql)
{
    const std::vector<Token> tk = tokens(sql);
    const size_t n = tk.size();
    const auto text = [&](size_t i) { return QStringView(sql).mid(tk[i].at, tk[i].end - tk[i].at); };
    const auto word = [&](size_t i, const char *w) {
        return i < n && tk[i].kind == Token::Word && text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    const auto symbol = [&](size_t i, char c) { return i < n && tk[i].kind == Token::Symbol && text(i) == QLatin1Char(c); };
    const auto orderBy = [&](size_t i) { return word(i, "order") && word(i + 1, "by"); };

    if (!word(0, "select") || !symbol(1, '*') || !word(2, "from") || n < 4 || tk[3].kind != Token::Word)
        return std::nullopt;
    Clauses c;
    c.table = schema::table(text(3).toString());
    if (!c.table)
        return std::nullopt;
    size_t i = 4;
    if (word(i, "where")) {
        c.whereAt = tk[i].at;
        c.conditionAt = tk[i].end;
        const size_t conditionFirst = i + 1;
        int depth = 0;
        for (++i; i < n && !(depth == 0 && orderBy(i)); ++i) {
            depth += symbol(i, '(') ? 1 : symbol(i, ')') ? -1 : 0;
            if (depth < 0)
                return std::nullopt;
            // Anything that would make the result more than one table's filtered rows.
            static const char *const others[] = {"select", "from",   "where", "group", "having", "union", "intersect",
                                                  "except", "limit", "offset", "order", "window", "join"};
            if (depth == 0)
                for (const char *w : others)
                    if (word(i, w))
                        return std::nullopt;
        }
        if (depth != 0 || i == conditionFirst)
            return std::nullopt;
    }
    if (i < n) {
        if (!orderBy(i))
            return std::nullopt;
        c.orderAt = tk[i].at;
        for (i += 2;; ++i) {
            OrderTerm term{nullptr, QString(), false};
            if (i < n && tk[i].kind == Token::Number) {
                const int position = text(i).toInt();
                if (position < 1 || position > int(c.table->columns.size()))
                    return std::nullopt;
                term.column = &c.table->columns[size_t(position - 1)];
                ++i;
            } else if (i < n && tk[i].kind == Token::Word) {
                QStringView name = text(i++);
                if (symbol(i, '.') && i + 1 < n && tk[i + 1].kind == Token::Word) {
                    if (name.compare(QLatin1String(c.table->name), Qt::CaseInsensitive) != 0)
                        return std::nullopt;
                    name = text(i + 1);
                    i += 2;
                }
                const int index = c.table->indexOf(name.toString());
                if (index < 0)
                    return std::nullopt;
                term.column = &c.table->columns[size_t(index)];
            } else {
                return std::nullopt;
            }
            if (word(i, "collate")) {
                if (i + 1 >= n || tk[i + 1].kind != Token::Word)
                    return std::nullopt;
                term.collation = text(i + 1).toString();
                i += 2;
            }
            if (word(i, "asc") || word(i, "desc"))
                term.descending = word(i++, "desc");
            c.terms.push_back(term);
            c.termsEnd = tk[i - 1].end;
            if (!symbol(i, ','))
                break;
        }
        if (i < n)
            return std::nullopt;
    }
    return c;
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
    const auto code = [&](const QString &text) {
        QString s = text;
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
        // Positions sort by the table's columns.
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
    };

    const std::optional<Clauses> clauses = clausesOf(sql);
    if (!clauses) {
        t.sql = onCode(sql, code);
        t.parameterCount = params;
        return t;
    }

    // One table's rows: each clause translated on its own, and the order built from its terms.
    const Clauses &c = *clauses;
    const qsizetype conditionEnd = c.orderAt >= 0 ? c.orderAt : sql.size();
    const qsizetype headEnd = c.whereAt >= 0 ? c.whereAt : conditionEnd;
    t.sql = onCode(sql.left(headEnd), code);
    QString condition;
    if (c.whereAt >= 0) {
        condition = onCode(sql.mid(c.conditionAt, conditionEnd - c.conditionAt), code);
        t.sql += sql.mid(c.whereAt, c.conditionAt - c.whereAt) + condition;
    }
    QStringList terms;
    for (const OrderTerm &term : c.terms)
        for (SortKey k : sortKeys(*term.column)) {
            if (!term.collation.isEmpty() && !k.collation.isEmpty())
                k.collation = term.collation;
            terms << render(k, term.descending);
        }
    // Rows alike in every term come in key order, whatever plan the engine picks.
    terms << Database::keyColumn();
    if (c.orderAt >= 0)
        t.sql += QStringLiteral("order by ") + terms.join(QStringLiteral(", ")) + sql.mid(c.termsEnd);
    t.parameterCount = params;

    const QString rows = QStringLiteral(" FROM %1%2 ORDER BY %3")
                             .arg(t.table,
                                  condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.trimmed(),
                                  terms.join(QStringLiteral(", ")));
    t.keys = QStringLiteral("SELECT ") + Database::keyColumn() + rows;
    t.ordered = QStringLiteral("SELECT %1 AS %2, *").arg(Database::keyColumn(), QLatin1String(rowidName)) + rows;
    return t;
}

QStringList positionTerms(const Table &table, int position)
{
    QStringList terms;
    for (const SortKey &k : sortKeys(table.columns[size_t(position - 1)]))
        terms << render(k, false);
    return terms;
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
