/*
 * Copies a season's plantings from TRL140, with the input rows of TRL150 to TRL180 that share
 * their keys, under another season code, or only counts what such a copy would write. select finds
 * the source plantings and their "plot / crop" keys, measure counts the matching inputs and the
 * keys the target already holds, and copyRows rewrites the selected rows. preview runs select and
 * measure in a read snapshot. copy checks the request, then runs all three steps inside one write
 * transaction, so the counts it checks belong to the rows it writes.
 */
#include "reports/seasoncopy.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/schema.h"
#include <QDate>
#include <QSet>

namespace terral::seasoncopy {

namespace {

using store::Value;

// The input tables copied with their plantings; their rows are matched by key, not by the plot and
// crop filters.
constexpr const char *inputTables[] = {"TRL150", "TRL160", "TRL170", "TRL180"};

QString textOf(const Value &v) { return store::valuetext::format(store::Kind::Text, v); }
// Plantings and inputs are joined on this text key: plot "T01" and crop "SOJA" give "T01 / SOJA".
QString pairOf(const QString &plot, const QString &crop) { return plot + QStringLiteral(" / ") + crop; }

// An ISO date moved by whole years; anything else stays as it is.
Value moved(const Value &v, int years)
{
    // Only text long enough to hold a yyyy-MM-dd prefix is tried; nulls, numbers and short text
    // come back unchanged.
    if (v.type != Value::Text || v.s.size() < 10)
        return v;
    const QDate d = QDate::fromString(v.s.left(10), Qt::ISODate);
    if (!d.isValid())
        return v;
    // Whatever follows the first ten characters is kept, so "2024-02-29 08:00" moved by one year
    // becomes "2025-02-28 08:00", since QDate::addYears puts 29 February on the 28th in a year
    // without it.
    return Value::text(d.addYears(years).toString(Qt::ISODate) + v.s.mid(10));
}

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
        // Each non-empty filter adds one condition and one parameter, wrapped in "%" so the text
        // may match anywhere; an empty filter adds nothing.
        sql += QStringLiteral(" AND %1(%2, 'T', ?)").arg(QLatin1String(store::dialect::likeFunction),
                                                       QLatin1String(column));
        parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    add(r.plot, "CODTAL");
    add(r.crop, "DESCUL");
    return sql;
}

// The season is always parameter 1, and the filter parameters follow from 2 in the order filterSql
// gave them, which is the order of their "?" in the SQL.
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

Outcome measure(store::Database &db, const Request &r, const Selection &s)
{
    Outcome o;
    o.plantings = s.plantings;
    for (const char *table : inputTables) {
        // Input rows are read for the whole source season and counted only when their key is
        // selected.
        store::Statement st(db, QStringLiteral("SELECT CODTAL, DESCUL FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
        st.bindText(1, r.source);
        while (st.step())
            if (s.keys.contains(pairOf(textOf(st.value(0)), textOf(st.value(1)))))
                ++o.inputs;
    }
    store::Statement existing(db, QStringLiteral("SELECT DISTINCT CODTAL, DESCUL FROM TRL140 WHERE CODSFR = ? "
                                                 "ORDER BY CODTAL, DESCUL"));
    existing.bindText(1, r.target);
    // Only keys present in both seasons are reported, each once, in plot then crop order.
    while (existing.step()) {
        const QString pair = pairOf(textOf(existing.value(0)), textOf(existing.value(1)));
        if (s.keys.contains(pair))
            o.existing << pair;
    }
    return o;
}

// Copies the rows of `table` whose key is selected: season replaced, dates moved, situation planned.
int copyRows(store::Database &db, const char *tableName, const Request &r, const Selection &s, bool plantings)
{
    const store::Table &table = *store::schema::table(QLatin1String(tableName));
    const int season = table.indexOf(QStringLiteral("CODSFR")), plot = table.indexOf(QStringLiteral("CODTAL")),
              crop = table.indexOf(QStringLiteral("DESCUL")), situation = table.indexOf(QStringLiteral("SITPLA"));
    QStringList placeholders;
    for (size_t i = 0; i < table.columns.size(); ++i)
        placeholders << QStringLiteral("?");
    QStringList parameters;
    // Only the plantings table takes the SQL filters; input tables rely on the key check in the
    // loop.
    const QString filter = plantings ? filterSql(r, parameters) : QString();
    store::Statement read(db, QStringLiteral("SELECT * FROM %1 WHERE CODSFR = ?%2 ORDER BY rowid")
                                  .arg(QLatin1String(tableName), filter));
    bind(read, r.source, parameters);
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(QLatin1String(tableName), placeholders.join(QLatin1Char(',')));
    int rows = 0;
    while (read.step()) {
        if (!s.keys.contains(pairOf(textOf(read.value(plot)), textOf(read.value(crop)))))
            continue;
        // Handed out reset and unbound each time.
        const std::unique_ptr<store::Statement> write = db.cached(insert);
        for (int c = 0; c < int(table.columns.size()); ++c) {
            // Column c of SELECT * is bound to placeholder c + 1 of an INSERT with no column list,
            // so both follow the table's own column order.
            Value v = read.value(c);
            if (c == season)
                v = Value::text(r.target);
            else if (c == situation)
                v = Value::text(QStringLiteral("Planejado"));
            else if (table.columns[size_t(c)].kind == store::Kind::Date)
                v = moved(v, r.years);
            write->bind(c + 1, v);
        }
        write->step();
        ++rows;
    }
    return rows;
}

} // namespace

Outcome preview(store::Database &db, const Request &r)
{
    // One snapshot keeps select and measure on the same data, so the counts and conflicts agree.
    store::ReadTransaction snapshot(db);
    return measure(db, r, select(db, r));
}

Outcome copy(store::Database &db, const Request &r)
{
    if (r.target.isEmpty())
        throw terral::Error(messages::seasonCopyTargetMissing());
    if (r.target == r.source)
        throw terral::Error(messages::seasonCopySameSeason(r.source));
    // A code too wide for its column is refused with the record machinery's own message.
    store::valuetext::parse(store::schema::table(QStringLiteral("TRL100"))->columns[0], r.target);
    db.checkWritable();

    store::Transaction transaction(db);
    // Selecting inside the write transaction makes the keys checked below the same keys that are
    // copied.
    const Selection s = select(db, r);
    if (s.plantings == 0)
        throw terral::Error(messages::seasonCopyNothing(r.source));
    Outcome o = measure(db, r, s);
    if (!o.existing.isEmpty())
        throw terral::Error(messages::seasonCopyKeysExist(r.target, o.existing));

    // ?1 appears twice but is bound once; the season row is added only when TRL100 lacks it.
    store::Statement season(db, QStringLiteral("INSERT INTO TRL100 (CODSFR) SELECT ?1 WHERE NOT EXISTS "
                                               "(SELECT 1 FROM TRL100 WHERE CODSFR = ?1)"));
    season.bindText(1, r.target);
    season.step();
    // The measured counts are replaced by the rows actually written; inputs is zeroed first
    // because measure already filled it.
    o.plantings = copyRows(db, "TRL140", r, s, true);
    o.inputs = 0;
    for (const char *table : inputTables)
        o.inputs += copyRows(db, table, r, s, false);
    transaction.commit();
    return o;
}

} // namespace terral::seasoncopy
