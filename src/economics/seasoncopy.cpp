#include "economics/seasoncopy.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/schema.h"
#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace terral::seasoncopy {

int Outcome::cancelledTotal() const
{
    int n = 0;
    for (int c : cancelled)
        n += c;
    return n;
}

namespace {

using store::Value;

constexpr const char *inputTables[inputKinds] = {"TRL150", "TRL160", "TRL170", "TRL180"};
const QString cancelledSituation = QStringLiteral("Cancelado");

QString textOf(const Value &v) { return store::valuetext::format(store::Kind::Text, v); }
QString pairOf(const QString &plot, const QString &crop) { return plot + QStringLiteral(" / ") + crop; }

// An ISO date moved by whole years; anything else stays as it is.
Value moved(const Value &v, int years)
{
    if (v.type != Value::Text || v.s.size() < 10)
        return v;
    const QDate d = QDate::fromString(v.s.left(10), Qt::ISODate);
    if (!d.isValid())
        return v;
    return Value::text(d.addYears(years).toString(Qt::ISODate) + v.s.mid(10));
}

std::optional<int> yearOf(const Value &v)
{
    if (v.type != Value::Text || v.s.size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(v.s.left(10), Qt::ISODate);
    return d.isValid() ? std::optional<int>(d.year()) : std::nullopt;
}

// Where a table keeps what the copy reads and changes.
struct Columns {
    const store::Table *table;
    int season, plot, crop, situation; // situation -1 on the plantings

    explicit Columns(const char *name) : table(store::schema::table(QLatin1String(name)))
    {
        season = table->indexOf(QStringLiteral("CODSFR"));
        plot = table->indexOf(QStringLiteral("CODTAL"));
        crop = table->indexOf(QStringLiteral("DESCUL"));
        situation = table->indexOf(QStringLiteral("SITPLA"));
    }
    int count() const { return int(table->columns.size()); }
    bool isDate(int c) const { return table->columns[size_t(c)].kind == store::Kind::Date; }

    // A source row's value as the copy writes it.
    Value written(int c, const Value &v, const QString &target, int years) const
    {
        if (c == season)
            return Value::text(target);
        if (c == situation)
            return Value::text(QStringLiteral("Planejado"));
        return isDate(c) ? moved(v, years) : v;
    }
};

// The plantings the request names, in stored order, and their distinct keys.
struct Selection {
    int plantings = 0;
    QSet<QString> keys; // pairOf(plot, crop)
};

QString filterSql(const Request &r, QStringList &parameters)
{
    QString sql;
    const auto add = [&](const QString &text, const char *column) {
        if (text.isEmpty())
            return;
        sql += QStringLiteral(" AND %1(%2, 'T', ?)").arg(QLatin1String(store::dialect::likeFunction),
                                                       QLatin1String(column));
        parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    add(r.plot, "CODTAL");
    add(r.crop, "DESCUL");
    return sql;
}

void bind(store::Statement &st, const QString &season, const QStringList &parameters)
{
    st.bindText(1, season);
    for (int i = 0; i < parameters.size(); ++i)
        st.bindText(i + 2, parameters[i]);
}

Selection select(store::Database &db, const Request &r)
{
    QStringList parameters;
    store::Statement st(db, QStringLiteral("SELECT CODTAL, DESCUL FROM TRL140 WHERE CODSFR = ?") + filterSql(r, parameters));
    bind(st, r.source, parameters);
    Selection s;
    while (st.step()) {
        ++s.plantings;
        s.keys.insert(pairOf(textOf(st.value(0)), textOf(st.value(1))));
    }
    return s;
}

Outcome measure(store::Database &db, const Request &r, const QString &target, const Selection &s)
{
    Outcome o;
    o.plantings = s.plantings;
    for (int kind = 0; kind < inputKinds; ++kind) {
        store::Statement st(db, QStringLiteral("SELECT CODTAL, DESCUL, SITPLA FROM %1 WHERE CODSFR = ?")
                                    .arg(QLatin1String(inputTables[kind])));
        st.bindText(1, r.source);
        while (st.step()) {
            if (!s.keys.contains(pairOf(textOf(st.value(0)), textOf(st.value(1)))))
                continue;
            if (textOf(st.value(2)) == cancelledSituation) {
                ++o.cancelled[size_t(kind)];
                if (!r.withCancelled)
                    continue;
            }
            ++o.inputs;
        }
    }
    store::Statement existing(db, QStringLiteral("SELECT DISTINCT CODTAL, DESCUL FROM TRL140 WHERE CODSFR = ? "
                                                 "ORDER BY CODTAL, DESCUL"));
    existing.bindText(1, target);
    while (existing.step()) {
        const QString pair = pairOf(textOf(existing.value(0)), textOf(existing.value(1)));
        if (s.keys.contains(pair))
            o.existing << pair;
    }
    return o;
}

// Copies the rows of `table` whose key is selected: season replaced, dates moved, situation planned.
int copyRows(store::Database &db, const char *tableName, const Request &r, const QString &target, const Selection &s,
             bool plantings)
{
    const Columns columns(tableName);
    QStringList placeholders;
    for (int i = 0; i < columns.count(); ++i)
        placeholders << QStringLiteral("?");
    QStringList parameters;
    const QString filter = plantings ? filterSql(r, parameters) : QString();
    store::Statement read(db, QStringLiteral("SELECT * FROM %1 WHERE CODSFR = ?%2 ORDER BY rowid")
                                  .arg(QLatin1String(tableName), filter));
    bind(read, r.source, parameters);
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(QLatin1String(tableName), placeholders.join(QLatin1Char(',')));
    int rows = 0;
    while (read.step()) {
        if (!s.keys.contains(pairOf(textOf(read.value(columns.plot)), textOf(read.value(columns.crop)))))
            continue;
        if (!r.withCancelled && columns.situation >= 0
            && textOf(read.value(columns.situation)) == cancelledSituation)
            continue;
        // Handed out reset and unbound each time.
        const std::unique_ptr<store::Statement> write = db.cached(insert);
        for (int c = 0; c < columns.count(); ++c)
            write->bind(c + 1, columns.written(c, read.value(c), target, r.years));
        write->step();
        ++rows;
    }
    return rows;
}

// ---- Taking a copy back

// Rows 0 to 4: plantings and the input kinds; 5: harvests.
QString rowText(int table, const QString &key, qint64 rowid, bool ofSource)
{
    static const char *const names[] = {"Lavoura", "Sementes", "Fertilizantes", "Defensivos", "Óleo Diesel", "Colheita"};
    static const char *const tables[] = {"TRL140", "TRL150", "TRL160", "TRL170", "TRL180", "TRL200"};
    return QStringLiteral("\"%1 %2\" (%3, linha %4%5)")
        .arg(QString::fromUtf8(names[table]), key, QLatin1String(tables[table]))
        .arg(rowid)
        .arg(ofSource ? QStringLiteral(" da safra de origem") : QString());
}

// The rows of one season in one table, in stored order, rowid first.
class SeasonRows
{
public:
    SeasonRows(store::Database &db, const Columns &columns, const QString &season)
        : m_columns(columns),
          m_statement(db, QStringLiteral("SELECT rowid, * FROM %1 WHERE CODSFR = ? ORDER BY rowid")
                              .arg(QLatin1String(columns.table->name)))
    {
        m_statement.bindText(1, season);
    }
    // Only the rows of these keys, and without the cancelled inputs unless `withCancelled`.
    void keep(const QSet<QString> *keys, bool withCancelled)
    {
        m_keys = keys;
        m_withCancelled = withCancelled;
    }
    bool next()
    {
        while (m_statement.step()) {
            if (m_keys && !m_keys->contains(key()))
                continue;
            if (!m_withCancelled && m_columns.situation >= 0 && textOf(value(m_columns.situation)) == cancelledSituation)
                continue;
            return true;
        }
        return false;
    }
    Value value(int column) const { return m_statement.value(column + 1); }
    qint64 rowid() const { return m_statement.value(0).i; }
    QString key() const { return pairOf(textOf(value(m_columns.plot)), textOf(value(m_columns.crop))); }

private:
    const Columns &m_columns;
    store::Statement m_statement;
    const QSet<QString> *m_keys = nullptr;
    bool m_withCancelled = true;
};

// A source season that may have made the target, and how.
struct Candidate {
    QString source;
    int years = 0;
    bool withCancelled = false;
};

// The years between the first dated rows that pair up, planting tables first.
int yearsBetween(store::Database &db, const Candidate &c, const QString &target, const QSet<QString> &keys)
{
    for (int t = 0; t <= inputKinds; ++t) {
        const Columns columns(t == 0 ? "TRL140" : inputTables[t - 1]);
        SeasonRows source(db, columns, c.source), copied(db, columns, target);
        source.keep(&keys, t == 0 || c.withCancelled);
        while (source.next() && copied.next())
            for (int col = 0; col < columns.count(); ++col) {
                if (!columns.isDate(col))
                    continue;
                const std::optional<int> from = yearOf(source.value(col)), to = yearOf(copied.value(col));
                if (from && to)
                    return *to - *from;
            }
    }
    return 0;
}

int countRows(store::Database &db, const QString &sql, const QString &season)
{
    store::Statement st(db, sql);
    st.bindText(1, season);
    return st.step() ? int(st.value(0).i) : 0;
}

// The first row where the target differs from what copying the candidate would write (empty when
// they are alike), and how many rows were alike before it.
struct Difference {
    QString refusal;
    int alike = 0;
};

Difference firstDifference(store::Database &db, const Candidate &c, const QString &target, const QSet<QString> &keys)
{
    int alike = 0;
    const auto differs = [&](const QString &refusal) { return Difference{refusal, alike}; };
    for (int t = 0; t <= inputKinds; ++t) {
        const Columns columns(t == 0 ? "TRL140" : inputTables[t - 1]);
        SeasonRows source(db, columns, c.source), copied(db, columns, target);
        source.keep(&keys, t == 0 || c.withCancelled);
        for (;;) {
            const bool expected = source.next(), present = copied.next();
            if (!expected && !present)
                break;
            if (!expected)
                return differs(
                    messages::seasonUndoChanged(target, c.source, rowText(t, copied.key(), copied.rowid(), false)));
            if (!present)
                return differs(
                    messages::seasonUndoMissing(target, c.source, rowText(t, source.key(), source.rowid(), true)));
            for (int col = 0; col < columns.count(); ++col)
                if (!(columns.written(col, source.value(col), target, c.years) == copied.value(col)))
                    return differs(messages::seasonUndoChanged(target, c.source,
                                                               rowText(t, copied.key(), copied.rowid(), false)));
            ++alike;
        }
    }
    store::Statement harvest(db, QStringLiteral("SELECT rowid, CODTAL, DESCUL FROM TRL200 WHERE CODSFR = ? "
                                                "ORDER BY rowid LIMIT 1"));
    harvest.bindText(1, target);
    if (harvest.step())
        return differs(messages::seasonUndoHarvest(
            target, c.source,
            rowText(inputKinds + 1, pairOf(textOf(harvest.value(1)), textOf(harvest.value(2))), harvest.value(0).i, false)));
    return {};
}

} // namespace

QStringList seasons(store::Database &db)
{
    store::Statement st(db, QStringLiteral("SELECT CODSFR FROM TRL100 ORDER BY rowid"));
    QStringList out;
    while (st.step()) {
        const QString s = textOf(st.value(0));
        if (!s.isEmpty() && !out.contains(s))
            out << s;
    }
    return out;
}

QString checkedTarget(store::Database &db, const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        throw terral::Error(messages::seasonCopyTargetMissing());
    // A season is a year or two years joined by "/", in two or four digits; its shape is the text
    // with every digit a 9.
    static const QRegularExpression season(QStringLiteral("^(\\d{2}|\\d{4})(/(\\d{2}|\\d{4}))?$"));
    const auto shapeOf = [](QString s) {
        for (QChar &c : s)
            if (c.isDigit())
                c = QLatin1Char('9');
        return s;
    };
    QStringList examples;
    QSet<QString> shapes;
    for (const QString &s : seasons(db))
        if (season.match(s).hasMatch() && !shapes.contains(shapeOf(s))) {
            shapes.insert(shapeOf(s));
            examples << s;
        }
    const bool fits = season.match(trimmed).hasMatch() && (shapes.isEmpty() || shapes.contains(shapeOf(trimmed)));
    if (!fits) {
        if (examples.isEmpty())
            examples << QStringLiteral("2025/2026") << QStringLiteral("2025");
        throw terral::Error(messages::seasonCopyTargetShape(target, examples));
    }
    return trimmed;
}

Outcome preview(store::Database &db, const Request &r)
{
    store::ReadTransaction snapshot(db);
    return measure(db, r, r.target.trimmed(), select(db, r));
}

Outcome copy(store::Database &db, const Request &r)
{
    const QString target = checkedTarget(db, r.target);
    if (target == r.source)
        throw terral::Error(messages::seasonCopySameSeason(r.source));
    db.checkWritable();

    store::Transaction transaction(db);
    const Selection s = select(db, r);
    if (s.plantings == 0)
        throw terral::Error(messages::seasonCopyNothing(r.source));
    Outcome o = measure(db, r, target, s);
    if (!o.existing.isEmpty())
        throw terral::Error(messages::seasonCopyKeysExist(target, o.existing));

    store::Statement season(db, QStringLiteral("INSERT INTO TRL100 (CODSFR) SELECT ?1 WHERE NOT EXISTS "
                                               "(SELECT 1 FROM TRL100 WHERE CODSFR = ?1)"));
    season.bindText(1, target);
    season.step();
    o.plantings = copyRows(db, "TRL140", r, target, s, true);
    o.inputs = 0;
    for (const char *table : inputTables)
        o.inputs += copyRows(db, table, r, target, s, false);
    transaction.commit();
    return o;
}

Undone undo(store::Database &db, const QString &typed)
{
    const QString target = typed.trimmed();
    if (target.isEmpty())
        throw terral::Error(messages::seasonCopyTargetMissing());
    db.checkWritable();
    store::Transaction transaction(db);

    // The keys of the target's plantings and inputs: an input left by a planting deleted since
    // still says what the copy made.
    QSet<QString> keys;
    for (const char *table : {"TRL140", "TRL150", "TRL160", "TRL170", "TRL180"}) {
        store::Statement st(db, QStringLiteral("SELECT CODTAL, DESCUL FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
        st.bindText(1, target);
        while (st.step())
            keys.insert(pairOf(textOf(st.value(0)), textOf(st.value(1))));
    }
    if (keys.isEmpty())
        throw terral::Error(messages::seasonUndoNothing(target));

    int copiedInputs = 0;
    for (const char *table : inputTables)
        copiedInputs += countRows(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)),
                                  target);

    // Every other season holding all the target's keys could have made it; the first alike wins.
    store::Statement others(db, QStringLiteral("SELECT CODSFR FROM TRL140 WHERE CODSFR <> ? GROUP BY CODSFR "
                                               "ORDER BY MIN(rowid)"));
    others.bindText(1, target);
    QStringList sources;
    while (others.step())
        sources << textOf(others.value(0));
    // Refused, the season that came nearest says where it differs; one alike in no row made nothing.
    Difference nearest;
    for (const QString &source : sources) {
        QSet<QString> found;
        bool hasCancelled = false;
        {
            const Columns plantingColumns("TRL140");
            SeasonRows rows(db, plantingColumns, source);
            rows.keep(&keys, true);
            while (rows.next())
                found.insert(rows.key());
        }
        if (found.size() != keys.size())
            continue;
        for (const char *table : inputTables) {
            const Columns columns(table);
            SeasonRows rows(db, columns, source);
            rows.keep(&keys, true);
            while (!hasCancelled && rows.next())
                hasCancelled = textOf(rows.value(columns.situation)) == cancelledSituation;
        }
        // Copied with or without the cancelled inputs: whichever is alike.
        for (const bool withCancelled : {false, true}) {
            if (withCancelled && !hasCancelled)
                break;
            Candidate c{source, 0, withCancelled};
            c.years = yearsBetween(db, c, target, keys);
            const Difference difference = firstDifference(db, c, target, keys);
            if (difference.refusal.isEmpty()) {
                const Undone u{source, c.years,
                               countRows(db, QStringLiteral("SELECT COUNT(*) FROM TRL140 WHERE CODSFR = ?"), target),
                               copiedInputs};
                for (const char *table : {"TRL140", "TRL150", "TRL160", "TRL170", "TRL180"}) {
                    store::Statement rows(db, QStringLiteral("DELETE FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
                    rows.bindText(1, target);
                    rows.step();
                }
                transaction.commit();
                return u;
            }
            if (difference.alike > nearest.alike)
                nearest = difference;
        }
    }
    throw terral::Error(nearest.alike == 0 ? messages::seasonUndoNoSource(target) : nearest.refusal);
}

} // namespace terral::seasoncopy
