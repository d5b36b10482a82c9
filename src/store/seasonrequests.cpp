/*
 * Builds and runs the SQL the season figures need over the plantings table and its detail tables,
 * handing each result row to a caller's callback instead of collecting them. Filter texts become
 * "%text%" patterns bound by position: conditionsOf yields both the condition texts and their
 * parameters, joined splices the texts into a FROM … JOIN … WHERE clause, and bindAll binds the
 * parameters from 1 in the same order. Cost and harvest readers come in pairs: one totals the rows
 * held as numbers or null, the other returns the remaining text rows one by one, both ordered by
 * planting key so a caller can merge them.
 */
#include "store/seasonrequests.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/plantingtables.h"
#include "store/rowwriter.h"
#include "store/schema.h"
#include <QStringList>

namespace store::season {

namespace {

// Splices a text into SQL between single quotes; it is used only on the fixed situation names.
QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

// Gives an SQL list of the quoted situations, so two names a and b give ('a','b').
QString inList(std::initializer_list<const QString *> situations)
{
    QStringList items;
    for (const QString *s : situations)
        items << quoted(*s);
    return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The filter's conditions on the plantings p, with the texts bound to them in order.
struct Conditions {
    QStringList sql;
    QStringList parameters;
};

// Adds one condition per non-empty filter text, in season, plot, crop order, so the nth `?` in
// c.sql matches parameters[n-1]; an all-empty filter gives no conditions, and joined then writes
// no WHERE.
Conditions conditionsOf(const PlantingKeyFilter &f)
{
    Conditions c;
    const auto add = [&](const QString &text, const char *column) {
        if (text.isEmpty())
            return;
        c.sql << QStringLiteral("%1(p.%2, 'T', ?)").arg(QLatin1String(dialect::likeFunction), QLatin1String(column));
        c.parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    add(f.season, "CODSFR");
    add(f.plot, "CODTAL");
    add(f.crop, "DESCUL");
    return c;
}

// The plantings joined to the rows of one of their detail tables on the exact planting key, as
// the season reports match them, with the filter's and the caller's conditions.
QString joined(const char *table, Conditions c, const QStringList &more = {})
{
    // Conditions arrive by value, so appending `more` leaves the caller's copy alone; `more` must
    // hold no `?`, because only the filter's parameters are ever bound.
    c.sql << more;
    return QStringLiteral("FROM %1 p JOIN %2 i ON i.CODSFR = p.CODSFR AND i.CODTAL = p.CODTAL "
                          "AND i.DESCUL = p.DESCUL%3")
        .arg(QLatin1String(planting::plantingsTable), QLatin1String(table),
             c.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql.join(QStringLiteral(" AND ")));
}

// Placeholders are numbered from 1, so the first parameter goes to position 1.
void bindAll(Statement &st, const QStringList &parameters)
{
    for (int i = 0; i < parameters.size(); ++i)
        st.bindText(i + 1, parameters[i]);
}

QString plantingKey() { return QStringLiteral("p.") + Database::keyColumn(); }
QString rowKey() { return QStringLiteral("i.") + Database::keyColumn(); }

// Null counts as a stored number: a missing cost adds nothing to TOTAL and is not reported as text
// either.
constexpr const char *storedNumberTypes = "('integer','real','null')";
QString isStoredNumber(const QString &column)
{
    return QStringLiteral("typeof(%1) IN %2").arg(column, QLatin1String(storedNumberTypes));
}

// A row with no situation counts as not cancelled, since NULL <> x is not true in SQL and needs
// its own test.
QString notCancelled()
{
    return QStringLiteral("(i.SITPLA IS NULL OR i.SITPLA <> %1)").arg(quoted(planting::situation::cancelled));
}

} // namespace

// Takes the EMP001 row with the lowest key; an empty table gives nullopt.
std::optional<PropertyHeading> firstProperty(Database &db)
{
    Statement st(db, QStringLiteral("SELECT NOMEMP, CIDEND, SIGUFS FROM EMP001 ORDER BY %1 LIMIT 1")
                         .arg(Database::keyColumn()));
    if (!st.step())
        return std::nullopt;
    return PropertyHeading{st.value(0), st.value(1), st.value(2)};
}

void forEachReportedPlanting(Database &db, const PlantingKeyFilter &filter,
                             const std::function<void(const ReportedPlanting &)> &take)
{
    const QString table = QLatin1String(planting::plantingsTable);
    // The row key is selected after *, so it lands one past the table's last column.
    QStringList lines{QStringLiteral("SELECT *, %1 FROM %2 ").arg(Database::keyColumn(), table),
                      QStringLiteral(" where DATINI > 01/01/1900")};
    QStringList parameters;
    const auto add = [&](const QString &text, const QString &line) {
        if (text.isEmpty())
            return;
        lines << line;
        parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    add(filter.season, QStringLiteral(" and CODSFR Like :PCODSFR"));
    add(filter.plot, QStringLiteral(" and CODTAL Like :PCODTAL"));
    add(filter.crop, QStringLiteral(" and DESCUL Like :PDESCUL"));
    lines << QStringLiteral(" order by 1,4,2,3");
    // Run as the reports' query would run, reading only the columns used.
    const Translated translated = dialect::translate(lines);
    Statement query(db, translated.sql);
    for (int i = 0; i < translated.parameterCount; ++i)
        query.bind(i + 1, i < parameters.size() ? Value::text(parameters[i]) : Value::null());

    const Table *plantings = schema::table(table);
    // When the translated query puts a rowid column first, every column index moves one to the
    // right: a column at schema index 2 is then read at 3, and the key at columns.size() + 1.
    const int first = translated.rowidColumn ? 1 : 0;
    const int season = first + plantings->indexOf(QStringLiteral("CODSFR")),
              plot = first + plantings->indexOf(QStringLiteral("CODTAL")),
              crop = first + plantings->indexOf(QStringLiteral("DESCUL")),
              sacks = first + plantings->indexOf(QStringLiteral("ESTSAC")),
              price = first + plantings->indexOf(QStringLiteral("PERSAC")),
              key = first + int(plantings->columns.size());
    while (query.step())
        take({query.value(key).i, query.value(season), query.value(plot), query.value(crop), query.value(sacks),
              query.value(price)});
}

bool forEachCostTotal(Database &db, int kind, const PlantingKeyFilter &filter,
                      const std::function<void(PlantingKey, const Value &, double)> &take)
{
    // at() throws for a kind outside inputTables.
    const planting::InputTable &input = planting::inputTables.at(size_t(kind));
    const QString cost = QStringLiteral("i.") + QLatin1String(input.costColumn);
    const QString number = isStoredNumber(cost);
    // Grouped by planting and situation; the few situations map to their stage in the caller,
    // which costs less than asking the engine to sort each row into a stage.
    Statement st(db, QStringLiteral("SELECT %1, i.SITPLA, TOTAL(CASE WHEN %2 THEN %3 END), SUM(NOT %2) %4 "
                                    "GROUP BY %1, i.SITPLA ORDER BY %1, i.SITPLA")
                         .arg(plantingKey(), number, cost,
                              joined(input.table, conditionsOf(filter), {notCancelled()})));
    bindAll(st, conditionsOf(filter).parameters);
    // Set once any group holds a cost that is not a stored number, telling the caller that
    // forEachTextCost has rows to give.
    bool text = false;
    while (st.step()) {
        // TOTAL gives 0.0 for a group with no numeric cost; column 3, SUM(NOT number), counts the
        // group's text costs.
        take(st.value(0).i, st.value(1), st.value(2).d);
        text = text || st.value(3).i > 0;
    }
    return text;
}

void forEachTextCost(Database &db, int kind, const PlantingKeyFilter &filter,
                     const std::function<void(PlantingKey, int, const Value &)> &take)
{
    namespace s = planting::situation;
    const planting::InputTable &input = planting::inputTables.at(size_t(kind));
    const QString cost = QStringLiteral("i.") + QLatin1String(input.costColumn);
    // A row in situation received gets stage 1, one in applied stage 2, and any other situation,
    // null included, stage 0.
    const QString stage = QStringLiteral("CASE WHEN i.SITPLA IN %1 THEN 1 WHEN i.SITPLA IN %2 THEN 2 ELSE 0 END")
                              .arg(inList({&s::requested, &s::received}), inList({&s::planted, &s::applied, &s::used}));
    // Ordered by planting, then by row key, so plantings come in the same order as in
    // forEachCostTotal.
    Statement st(db, QStringLiteral("SELECT %1, %2, %3 %4 ORDER BY %1, %5")
                         .arg(plantingKey(), stage, cost,
                              joined(input.table, conditionsOf(filter),
                                     {notCancelled(), QStringLiteral("NOT ") + isStoredNumber(cost)}),
                              rowKey()));
    // conditionsOf is built again here; it yields the same parameters in the same order as the
    // texts joined placed.
    bindAll(st, conditionsOf(filter).parameters);
    while (st.step())
        take(st.value(0).i, int(st.value(1).i), st.value(2));
}

namespace {
// A harvest row is clean when both sacks and price are numbers or null.
QString cleanHarvest()
{
    return isStoredNumber(QStringLiteral("i.QTDSAC")) + QStringLiteral(" AND ") + isStoredNumber(QStringLiteral("i.PERSAC"));
}
} // namespace

void forEachHarvestTotal(Database &db, const PlantingKeyFilter &filter,
                         const std::function<void(PlantingKey, double, double)> &take)
{
    // COALESCE makes a missing sacks or price count as 0 in the revenue: sacks 10 with no price
    // adds 10 sacks and 0 revenue.
    Statement st(db, QStringLiteral("SELECT %1, TOTAL(i.QTDSAC), TOTAL(COALESCE(i.QTDSAC, 0) * COALESCE(i.PERSAC, 0)) "
                                    "%2 GROUP BY %1 ORDER BY %1")
                         .arg(plantingKey(), joined(planting::harvestsTable, conditionsOf(filter), {cleanHarvest()})));
    bindAll(st, conditionsOf(filter).parameters);
    while (st.step())
        take(st.value(0).i, st.value(1).d, st.value(2).d);
}

void forEachTextHarvest(Database &db, const PlantingKeyFilter &filter,
                        const std::function<void(PlantingKey, const Value &, const Value &)> &take)
{
    // The negation of cleanHarvest: rows where either column holds text or some other non-numeric
    // type.
    Statement st(db, QStringLiteral("SELECT %1, i.QTDSAC, i.PERSAC %2 ORDER BY %1, %3")
                         .arg(plantingKey(),
                              joined(planting::harvestsTable, conditionsOf(filter),
                                     {QStringLiteral("NOT (") + cleanHarvest() + QLatin1Char(')')}),
                              rowKey()));
    bindAll(st, conditionsOf(filter).parameters);
    while (st.step())
        take(st.value(0).i, st.value(1), st.value(2));
}

SeasonRowReader::SeasonRowReader(Database &db, const Table &table, const QString &season,
                                 const PlantingKeyFilter *filter)
{
    // The key column comes first, so key() reads column 0 and value(column) reads column + 1.
    QString sql = QStringLiteral("SELECT %1, * FROM %2 WHERE CODSFR = ?").arg(Database::keyColumn(), QLatin1String(table.name));
    QStringList parameters;
    const auto add = [&](const QString &text, const char *column) {
        if (text.isEmpty())
            return;
        sql += QStringLiteral(" AND %1(%2, 'T', ?)").arg(QLatin1String(dialect::likeFunction), QLatin1String(column));
        parameters << QLatin1Char('%') + text + QLatin1Char('%');
    };
    // The filter's season is not used; the season is matched exactly through the first `?`.
    if (filter) {
        add(filter->plot, "CODTAL");
        add(filter->crop, "DESCUL");
    }
    sql += QStringLiteral(" ORDER BY ") + Database::keyColumn();
    m_statement = std::make_unique<Statement>(db, sql);
    m_statement->bindText(1, season);
    // Filter parameters start at position 2, after the season.
    for (int i = 0; i < parameters.size(); ++i)
        m_statement->bindText(i + 2, parameters[i]);
}

SeasonRowReader::~SeasonRowReader() = default;

// Must have returned true before key() or value() is read.
bool SeasonRowReader::next() { return m_statement->step(); }
qint64 SeasonRowReader::key() const { return m_statement->value(0).i; }
Value SeasonRowReader::value(int column) const { return m_statement->value(column + 1); }

void forEachSeasonCode(Database &db, const std::function<void(const Value &)> &take)
{
    Statement st(db, QStringLiteral("SELECT CODSFR FROM %1 ORDER BY %2")
                         .arg(QLatin1String(planting::seasonsTable), Database::keyColumn()));
    while (st.step())
        take(st.value(0));
}

void addSeasonCode(Database &db, const QString &season)
{
    // Counts exact matches first, so adding the same season twice stores it once.
    Statement present(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODSFR = ?").arg(QLatin1String(planting::seasonsTable)));
    present.bindText(1, season);
    if (present.step() && present.value(0).i > 0)
        return;
    // Writes a row holding only the season code.
    RowWriter(db, *schema::table(QLatin1String(planting::seasonsTable))).write({Value::text(season)});
}

int seasonRowCount(Database &db, const char *table, const QString &season)
{
    Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
    st.bindText(1, season);
    // A statement that yields no row gives 0.
    return st.step() ? int(st.value(0).i) : 0;
}

void forEachPlantingPair(Database &db, const QString &season, const std::function<void(const Value &, const Value &)> &take)
{
    Statement st(db, QStringLiteral("SELECT DISTINCT CODTAL, DESCUL FROM %1 WHERE CODSFR = ? ORDER BY CODTAL, DESCUL")
                         .arg(QLatin1String(planting::plantingsTable)));
    st.bindText(1, season);
    while (st.step())
        take(st.value(0), st.value(1));
}

QStringList seasonsWithPlantings(Database &db, const QString &except)
{
    // Grouping by season and ordering by its smallest key lists each season where its first
    // planting was stored; rows with a null season drop out, since CODSFR <> ? is not true for
    // them.
    Statement st(db, QStringLiteral("SELECT CODSFR FROM %1 WHERE CODSFR <> ? GROUP BY CODSFR ORDER BY MIN(%2)")
                         .arg(QLatin1String(planting::plantingsTable), Database::keyColumn()));
    st.bindText(1, except);
    QStringList out;
    while (st.step())
        out << valuetext::format(Kind::Text, st.value(0));
    return out;
}

void deleteSeasonRows(Database &db, const char *table, const QString &season)
{
    Statement st(db, QStringLiteral("DELETE FROM %1 WHERE CODSFR = ?").arg(QLatin1String(table)));
    st.bindText(1, season);
    // A single step runs the delete.
    st.step();
}

void forEachPlotArea(Database &db, const std::function<void(const Value &, const Value &)> &take)
{
    // Rows come in key order, one callback per plot row.
    Statement st(db, QStringLiteral("SELECT CODTAL, ARETAL FROM %1 ORDER BY %2")
                         .arg(QLatin1String(planting::plotsTable), Database::keyColumn()));
    while (st.step())
        take(st.value(0), st.value(1));
}

} // namespace store::season
