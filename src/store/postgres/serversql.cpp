/*
 * Rewrites statements written in the file engine's SQL into PostgreSQL's, and builds the server's
 * tables and indexes from the schema. rewrite first sets every quoted literal aside as a numbered
 * mark, so its regular-expression steps never touch quoted text. It then applies a fixed series of
 * textual substitutions and reworks the ORDER BY so the server returns rows in the file engine's
 * order. Next it numbers the parameters and puts the literals back. Displayed-text terms found
 * along the way become ClientTerm entries, each tied to the numbered parameter the connection must
 * fill with a key array. orderTerm serves both rewrite and orderIndexStatement, so an order index
 * carries exactly the terms a rewritten ORDER BY uses.
 */
#include "store/postgres/serversql.h"
#include "store/dialect.h"
#include <QHash>
#include <QRegularExpression>
#include <functional>

namespace store::postgres {

namespace {

using dialect::replaceAll;

const auto CI = QRegularExpression::CaseInsensitiveOption;
// Marks written into the statement: a set-aside literal's or a client term's index, in decimal,
// between an open and a close character, found again later by the patterns that match these
// characters.
constexpr QChar literalOpen(0x01), literalClose(0x02), termOpen(0x03), termClose(0x04);


// Literals are set aside while the code around them is rewritten.
QString maskLiterals(const QString &in, QStringList &literals)
{
    QString out;
    for (qsizetype i = 0; i < in.size();) {
        if (in.at(i) != QLatin1Char('\'')) {
            out += in.at(i++);
            continue;
        }
        // Scans to the closing quote. A doubled quote is an escaped quote inside the literal and
        // is skipped as a pair, so in 'it''s' the scan passes the pair and stops at the last
        // quote.
        qsizetype j = i + 1;
        while (j < in.size()) {
            if (in.at(j) == QLatin1Char('\'')) {
                if (j + 1 < in.size() && in.at(j + 1) == QLatin1Char('\'')) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // The literal keeps its quotes: "a = 'x'" becomes "a = " followed by mark 0, with literals
        // holding 'x' in quotes. An unterminated literal leaves j at the end of the input, so the
        // rest of the text is taken as the literal.
        out += literalOpen + QString::number(literals.size()) + literalClose;
        literals << in.mid(i, j - i + 1);
        i = j + 1;
    }
    return out;
}

QString unmask(const QString &in, const QStringList &literals)
{
    static const QRegularExpression mark(QStringLiteral("\\x01(\\d+)\\x02"));
    // An index that is out of range gives an empty string through QStringList::value.
    return replaceAll(in, mark, [&](const QRegularExpressionMatch &m) { return literals.value(m.captured(1).toInt()); });
}

// The position of the last keyword at parenthesis depth 0, or -1.
qsizetype topLevel(const QString &sql, const QRegularExpression &keyword)
{
    // Depth is recounted from the start of the statement for each match. Literals are masked by
    // the time this runs, so their parentheses do not count. The last match at depth 0 wins, so an
    // ORDER BY or LIMIT inside a subquery is passed over.
    qsizetype found = -1;
    for (auto it = keyword.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        int depth = 0;
        for (qsizetype i = 0; i < m.capturedStart(); ++i)
            depth += sql.at(i) == QLatin1Char('(') ? 1 : sql.at(i) == QLatin1Char(')') ? -1 : 0;
        if (depth == 0)
            found = m.capturedStart();
    }
    return found;
}

QStringList splitTopLevel(const QString &list)
{
    // Splits on commas outside parentheses: "a, f(b, c) DESC" gives "a" and "f(b, c) DESC". An
    // empty input gives one empty part.
    QStringList parts;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << list.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    parts << list.mid(from).trimmed();
    return parts;
}

bool isTextColumn(const QString &expression)
{
    // Only a bare or singly qualified column name can count. The kind is looked up by the column
    // name alone, without its table, and an unknown name is not text.
    static const QRegularExpression name(QStringLiteral("^(?:\\w+\\.)?(\\w+)$"));
    const auto m = name.match(expression);
    if (!m.hasMatch())
        return false;
    bool known = false;
    const Kind kind = schema::kindOf(m.captured(1), &known);
    return known && (kind == Kind::Text || kind == Kind::LongText);
}

// A timestamp column orders and compares as the moment it holds: the file's julianday() of it.
QString datesAsMoments(QString sql)
{
    // Only an argument that is a plain or qualified name is unwrapped, so julianday(p.BORN)
    // becomes p.BORN. A masked literal or an expression as the argument is left as it is.
    static const QRegularExpression julianday(QStringLiteral("\\bjulianday\\(([\\w.]+)\\)"), CI);
    return sql.replace(julianday, QStringLiteral("\\1"));
}

// The file engine's order, term by term: texts by bytes with ASCII case folded, NULL first.
QString orderTerm(const QString &term)
{
    static const QRegularExpression undated(
        QStringLiteral("^CASE WHEN [\\w.]+ IS NULL THEN [\\w.]+ END COLLATE NOCASE(?:\\s+(?:ASC|DESC))?$"), CI);
    static const QRegularExpression nocase(QStringLiteral("^(.*?)\\s+COLLATE\\s+NOCASE$"), CI);
    static const QRegularExpression direction(QStringLiteral("^(.*?)\\s+(ASC|DESC)$"), CI);
    static const QRegularExpression position(QStringLiteral("^\\d+$"));
    // An empty result tells both callers to leave the term out.
    if (undated.match(term).hasMatch())
        return QString(); // a timestamp column holds no text that is not a date
    QString e = term;
    bool descending = false;
    // The direction is stripped first, so "NAME COLLATE NOCASE DESC" leaves "NAME COLLATE NOCASE"
    // with descending set before the collation is examined.
    if (const auto m = direction.match(e); m.hasMatch()) {
        e = m.captured(1).trimmed();
        descending = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    }
    // The key is never NULL: a plain term lets its primary key index serve the order (with NULLS
    // FIRST every window read by key sorted the whole table).
    if (e.compare(QLatin1String(keyName), Qt::CaseInsensitive) == 0
        || e.endsWith(QLatin1Char('.') + QLatin1String(keyName), Qt::CaseInsensitive))
        return descending ? e + QStringLiteral(" DESC") : e;
    const auto nc = nocase.match(e);
    const bool folded = nc.hasMatch();
    if (folded)
        e = nc.captured(1).trimmed();
    // A result-column number has no known kind, so it gets the NULL placement but no collation.
    if (position.match(e).hasMatch())
        return e + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    // NAME COLLATE NOCASE DESC on a Text column becomes lower(NAME COLLATE "C") COLLATE "C" DESC
    // NULLS LAST, which orders bytewise on the lowered text. NULLS FIRST when ascending and NULLS
    // LAST when descending put NULL where the file engine puts it, below every value.
    if (isTextColumn(e))
        e = folded ? QStringLiteral("lower(%1 COLLATE \"C\") COLLATE \"C\"").arg(e) : e + QStringLiteral(" COLLATE \"C\"");
    return e + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

// A table named after FROM or JOIN, upper-cased, with its alias, or an empty alias.
struct Source {
    QString table;
    QString alias;
};

std::vector<Source> sourcesOf(const QString &sql)
{
    // The negative lookahead keeps a following keyword from being taken as an alias, so "FROM t
    // WHERE" has none. Tables in subqueries are found too, in the order they are written, so
    // front() is the first table in the text.
    static const QRegularExpression from(
        QStringLiteral("\\b(?:from|join)\\s+(\\w+)(?:\\s+(?:as\\s+)?(?!where\\b|join\\b|order\\b|group\\b|limit\\b|on\\b|inner\\b|left\\b)(\\w+))?"),
        CI);
    std::vector<Source> found;
    for (auto it = from.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.captured(1).toUpper(), m.captured(2)});
    }
    return found;
}

QString columnList(const Table &table)
{
    QStringList names;
    for (const Column &c : table.columns)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

// "*" as a select item stands for the table's own columns, not the key the server adds.
QString expandStar(const QString &sql, const std::vector<Source> &sources)
{
    // Only the first source's table supplies the columns, and only a * right after SELECT or after
    // a comma is a select item. A * used for multiplication, or in count(*), stays as it is.
    if (sources.empty())
        return sql;
    const Table *table = schema::table(sources.front().table);
    if (!table)
        return sql;
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql.at(i) != QLatin1Char('*')) {
            out += sql.at(i);
            continue;
        }
        qsizetype p = i - 1;
        while (p >= 0 && sql.at(p).isSpace())
            --p;
        const bool afterComma = p >= 0 && sql.at(p) == QLatin1Char(',');
        // The check on the character before "select" makes it a whole word, so a name such as
        // xselect followed by * does not count.
        const bool afterSelect = p >= 5 && sql.mid(p - 5, 6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0
                                 && (p == 5 || !sql.at(p - 6).isLetterOrNumber());
        out += afterComma || afterSelect ? columnList(*table) : QStringLiteral("*");
    }
    return out;
}

// TOTAL(x): a sum that is 0.0 over no rows, always a real.
QString replaceTotal(QString sql)
{
    static const QRegularExpression total(QStringLiteral("\\bTOTAL\\s*\\("), CI);
    // Each replacement has no TOTAL( in it, so searching again from the start ends once every call
    // has been rewritten, nested ones included.
    for (auto m = total.match(sql); m.hasMatch(); m = total.match(sql)) {
        // Walks from just after the opening parenthesis to its matching close. end stops one past
        // the close, so the argument is the text before it.
        qsizetype end = m.capturedEnd();
        int depth = 1;
        while (end < sql.size() && depth > 0) {
            depth += sql.at(end) == QLatin1Char('(') ? 1 : sql.at(end) == QLatin1Char(')') ? -1 : 0;
            ++end;
        }
        const QString inner = sql.mid(m.capturedEnd(), end - 1 - m.capturedEnd());
        // Added in the order the file engine adds them, its rows' key order: a sum of reals
        // depends on it in the last digits.
        static const QRegularExpression qualified(QStringLiteral("\\b(\\w+)\\.\\w+"));
        const auto q = qualified.match(inner);
        // The key takes the first qualifier found in the argument. TOTAL(p.AREA) becomes
        // COALESCE(SUM((p.AREA)::float8 ORDER BY p.terral_id), 0::float8), and an unqualified
        // argument orders by the bare key.
        const QString key = q.hasMatch() ? q.captured(1) + QLatin1Char('.') + QLatin1String(keyName) : QLatin1String(keyName);
        sql.replace(m.capturedStart(), end - m.capturedStart(),
                    QStringLiteral("COALESCE(SUM((%1)::float8 ORDER BY %2), 0::float8)").arg(inner, key));
    }
    return sql;
}

} // namespace

ServerStatement rewrite(const QString &original)
{
    ServerStatement out;
    QStringList literals;
    // Every later pattern sees marks in place of literals, so no rewrite changes quoted text, and
    // the contents of a literal cannot pass for SQL.
    QString sql = maskLiterals(original, literals);

    // The file's temporary tables (schema temp, keyed without a rowid) are the server's pg_temp ones.
    static const QRegularExpression withoutRowid(QStringLiteral("\\s+WITHOUT\\s+ROWID\\s*$"), CI);
    sql.remove(withoutRowid);
    static const QRegularExpression tempSchema(QStringLiteral("\\btemp\\."), CI);
    sql.replace(tempSchema, QStringLiteral("pg_temp."));
    static const QRegularExpression rowid(QStringLiteral("\\browid\\b"), CI);
    sql.replace(rowid, QLatin1String(keyName));

    const std::vector<Source> sources = sourcesOf(sql);
    // Resolves a qualifier to its table. An empty qualifier takes the first source without an
    // alias, or the only source. An unmatched qualifier falls back to the first source, and with
    // no sources the name is empty.
    const auto tableOf = [&](const QString &alias) {
        for (const Source &s : sources)
            if (alias.isEmpty() ? s.alias.isEmpty() || sources.size() == 1 : s.alias.compare(alias, Qt::CaseInsensitive) == 0)
                return s.table;
        return sources.empty() ? QString() : sources.front().table;
    };

    // Displayed-text terms, left to the client.
    static const QRegularExpression displayed(
        QStringLiteral("\\bterral_(like|match)\\(\\s*(?:(\\w+)\\.)?(\\w+)\\s*,\\s*\\x01(\\d+)\\x02\\s*,\\s*\\?\\s*(?:,\\s*([01])\\s*)?\\)"),
        CI);
    // Each terral_like or terral_match call whose arguments are a column, a masked literal and a ?
    // becomes a test of the key against an array. The array's place is marked with the term's
    // index. The ? is consumed here, and the term's mark later receives the parameter number that
    // ? would have had, so later numbers stay aligned.
    sql = replaceAll(sql, displayed, [&](const QRegularExpressionMatch &m) {
        ClientTerm term;
        term.like = m.captured(1).compare(QLatin1String("like"), Qt::CaseInsensitive) == 0;
        term.table = tableOf(m.captured(2));
        term.column = m.captured(3).toUpper();
        const QString kind = literals.value(m.captured(4).toInt()).mid(1, 1);
        // The literal's character after its opening quote is cast to Kind as it stands. An empty
        // literal gives Text.
        term.kind = kind.isEmpty() ? Kind::Text : Kind(kind.at(0).toLatin1());
        // The optional last argument is 0 or 1; only 1 sets prefix.
        term.prefix = m.captured(5) == QLatin1String("1");
        out.clientTerms.push_back(term);
        const QString key = m.captured(2).isEmpty() ? QLatin1String(keyName) : m.captured(2) + QLatin1Char('.') + QLatin1String(keyName);
        return QStringLiteral("%1 = ANY(%2%3%4)").arg(key, termOpen).arg(out.clientTerms.size() - 1).arg(termClose);
    });

    // Every value of a typed column is of its kind: the file's test for stray texts holds always.
    static const QRegularExpression storedNumber(QStringLiteral("\\btypeof\\([\\w.]+\\)\\s+IN\\s+\\([^)]*\\)"), CI);
    sql.replace(storedNumber, QStringLiteral("TRUE"));
    static const QRegularExpression countNot(QStringLiteral("\\bSUM\\(NOT ([^()]*)\\)"), CI);
    // The server cannot sum a boolean, so each row adds 0 or 1, and SUM(NOT x) still counts the
    // rows where x is false. Only an argument without parentheses is matched.
    sql.replace(countNot, QStringLiteral("SUM(CASE WHEN \\1 THEN 0 ELSE 1 END)"));
    sql = replaceTotal(sql);
    static const QRegularExpression ifnull(QStringLiteral("\\bIFNULL\\s*\\("), CI);
    sql.replace(ifnull, QStringLiteral("COALESCE("));
    sql = datesAsMoments(sql);
    // A timestamp is never an empty text.
    static const QRegularExpression notEmpty(QStringLiteral("\\b(?:\\w+\\.)?(\\w+)\\s*<>\\s*\\x01(\\d+)\\x02"));
    // Only a comparison of a known Date column with the empty literal becomes TRUE. Any other <>
    // against a literal stays as it was matched.
    sql = replaceAll(sql, notEmpty, [&](const QRegularExpressionMatch &m) {
        bool known = false;
        if (schema::kindOf(m.captured(1), &known) == Kind::Date && known
            && literals.value(m.captured(2).toInt()) == QLatin1String("''"))
            return QStringLiteral("TRUE");
        return m.captured(0);
    });
    // The sources found before the displayed-text rewrites still name the same tables, because
    // those rewrites add no FROM or JOIN.
    sql = expandStar(sql, sources);

    static const QRegularExpression select(QStringLiteral("^\\s*select\\b"), CI);
    static const QRegularExpression distinct(QStringLiteral("^\\s*select\\s+distinct\\b"), CI);
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"), CI);
    static const QRegularExpression limit(QStringLiteral("\\blimit\\b"), CI);
    static const QRegularExpression grouped(QStringLiteral("\\bgroup\\s+by\\b|\\b(?:count|sum|min|max|avg)\\s*\\("), CI);
    if (select.match(sql).hasMatch()) {
        // The last top-level ORDER BY is the statement's own; any inside subqueries stay as
        // written.
        const qsizetype at = topLevel(sql, orderBy);
        if (at >= 0) {
            const qsizetype limitAt = topLevel(sql, limit);
            const qsizetype termsFrom = orderBy.match(sql, at).capturedEnd();
            // A top-level LIMIT bounds the terms only when it comes after ORDER BY; otherwise the
            // terms run to the end.
            const qsizetype termsTo = limitAt > at ? limitAt : sql.size();
            QStringList terms;
            for (const QString &term : splitTopLevel(sql.mid(termsFrom, termsTo - termsFrom))) {
                const QString t = orderTerm(term);
                if (!t.isEmpty())
                    terms << t;
            }
            // Rows alike in every term come in key order, as the file gives them.
            if (sources.size() == 1 && !grouped.match(sql).hasMatch() && !distinct.match(sql).hasMatch()
                && schema::table(sources.front().table)) {
                const QString key = sources.front().alias.isEmpty()
                                        ? QLatin1String(keyName)
                                        : sources.front().alias + QLatin1Char('.') + QLatin1String(keyName);
                if (terms.isEmpty() || !terms.last().startsWith(key + QLatin1Char(' ')))
                    terms << orderTerm(key);
            }
            const QString head = sql.left(at).trimmed(), tail = sql.mid(termsTo);
            // Wrapping the statement makes the ORDER BY apply to the distinct rows. Qualifiers are
            // stripped because the outer query reaches the inner columns by name only, so ORDER BY
            // p.NAME becomes ORDER BY NAME COLLATE "C" NULLS FIRST over terral_rows.
            if (distinct.match(sql).hasMatch()) {
                // A distinct result sorts by what it shows: the order applies to it as a whole.
                static const QRegularExpression qualifier(QStringLiteral("\\b\\w+\\.(\\w+)"));
                sql = QStringLiteral("SELECT * FROM (%1) terral_rows ORDER BY %2 %3")
                          .arg(head, terms.join(QStringLiteral(", ")).replace(qualifier, QStringLiteral("\\1")), tail);
            } else {
                sql = head + QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", ")) + QLatin1Char(' ') + tail;
            }
        } else if (sources.size() == 1 && !grouped.match(sql).hasMatch() && !distinct.match(sql).hasMatch()
                   && schema::table(sources.front().table)) {
            // The file gives an unordered statement's rows in key order.
            const QString key = sources.front().alias.isEmpty() ? QLatin1String(keyName)
                                                                 : sources.front().alias + QLatin1Char('.') + QLatin1String(keyName);
            // The key order goes in front of a top-level LIMIT, or at the end when there is none.
            const qsizetype limitAt = topLevel(sql, limit);
            if (limitAt >= 0)
                sql.insert(limitAt, QStringLiteral("ORDER BY %1 ").arg(key));
            else
                sql = sql.trimmed() + QStringLiteral(" ORDER BY ") + key;
        }
    }

    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\b"), CI);
    static const QRegularExpression intoTemporary(QStringLiteral("^\\s*insert\\s+into\\s+pg_temp\\."), CI);
    // A temporary table has no row key to give back.
    if (insert.match(sql).hasMatch() && !intoTemporary.match(sql).hasMatch()) {
        out.insert = true;
        // out.insert tells the caller that the answer carries the new key.
        sql = sql.trimmed() + QStringLiteral(" RETURNING ") + QLatin1String(keyName);
    }

    // Parameters by number, the displayed-text ones as key arrays.
    QString numbered;
    // Plain ? marks and term marks share one count in textual order. "a = ? AND term 0 AND b = ?"
    // gives $1, $2::bigint[] and $3, and term 0's parameter becomes 2. Literals are still masked
    // here, so a ? inside quoted text is not a parameter.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('?')) {
            numbered += QStringLiteral("$%1").arg(++out.parameterCount);
        } else if (c == termOpen) {
            const qsizetype end = sql.indexOf(termClose, i);
            const int index = sql.mid(i + 1, end - i - 1).toInt();
            out.clientTerms[size_t(index)].parameter = ++out.parameterCount;
            numbered += QStringLiteral("$%1::bigint[]").arg(out.parameterCount);
            i = end;
        } else {
            numbered += c;
        }
    }
    // Literals go back only at the end, after every rewrite and the numbering.
    out.sql = unmask(numbered, literals);
    return out;
}

QString declaredType(const Column &c)
{
    switch (c.kind) {
    // Text is bounded by the column's width; Number and Quantity share one floating type.
    case Kind::Text: return QStringLiteral("varchar(%1)").arg(c.width);
    case Kind::LongText: return QStringLiteral("text");
    case Kind::Date: return QStringLiteral("timestamp");
    case Kind::Number:
    case Kind::Quantity: return QStringLiteral("double precision");
    case Kind::Count: return QStringLiteral("bigint");
    }
    // Reached only by a kind value outside the cases above.
    return QStringLiteral("text");
}

QString orderIndexStatement(const schema::OrderIndex &index)
{
    // Each term of the first positions columns goes through datesAsMoments and orderTerm, the same
    // steps rewrite applies. The index therefore matches a rewritten ORDER BY term for term, with
    // the ascending key last.
    QStringList terms;
    for (int p = 1; p <= index.positions; ++p)
        for (const QString &term : dialect::positionTerms(*index.table, p)) {
            const QString t = orderTerm(datesAsMoments(term));
            if (!t.isEmpty())
                terms << t;
        }
    terms << orderTerm(QLatin1String(keyName));
    // A folded text is an expression: with its column beside it, the keys are read from the index
    // alone (a million keys in 0.3 s instead of 3.6 s of visits to the table's rows).
    QStringList texts;
    for (int p = 1; p <= index.positions; ++p) {
        const Column &c = index.table->columns[size_t(p - 1)];
        if (c.kind == Kind::Text || c.kind == Kind::LongText)
            texts << QLatin1String(c.name);
    }
    // IF NOT EXISTS makes a repeated creation do nothing.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)%4")
        .arg(index.name, QLatin1String(index.table->name), terms.join(QStringLiteral(", ")),
             texts.isEmpty() ? QString() : QStringLiteral(" INCLUDE (%1)").arg(texts.join(QStringLiteral(", "))));
}

QStringList createStatements()
{
    // Each table's key comes first as an identity the server fills when an insert leaves it out.
    // The file's CREATE TABLE statements, recognised by their opening words, are dropped in favour
    // of these, and every other statement is kept as written.
    QStringList out;
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+) \\("));
    for (const Table &t : schema::tables()) {
        QStringList columns{QStringLiteral("%1 bigint generated by default as identity primary key").arg(QLatin1String(keyName))};
        for (const Column &c : t.columns)
            columns << QStringLiteral("%1 %2").arg(QLatin1String(c.name), declaredType(c));
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(t.name), columns.join(QStringLiteral(", ")));
    }
    // The file's indexes, the same on the server.
    for (const QString &s : schema::createStatements())
        if (!createTable.match(s).hasMatch())
            out << s;
    return out;
}

} // namespace store::postgres
