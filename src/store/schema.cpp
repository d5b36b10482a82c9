/*
 * Declares the fixed schema as a static list of tables, each with ordered columns that carry a
 * Kind and, for text, a width. It derives everything else from that list: CREATE TABLE and index
 * statements, a column-name-to-kind lookup, the list of order indexes, and a check of a live
 * database's columns against the declared ones. Lookups by table or column name ignore case. The
 * static lists are built on first use and returned by reference, so pointers into them, such as
 * those held by OrderIndex entries, stay valid.
 */
#include "store/schema.h"
#include "core/messages.h"
#include <QHash>

namespace store {

// Linear search that ignores case; returns -1 when no column matches.
int Table::indexOf(const QString &column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (column.compare(QLatin1String(columns[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString Table::createStatement() const
{
    QStringList cols;
    for (const Column &c : columns)
        cols << QStringLiteral("%1 %2").arg(QLatin1String(c.name), schema::declaredType(c));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), cols.join(QStringLiteral(", ")));
}

namespace schema {

// Short aliases for the kinds, used only in the table list below.
static const Kind T = Kind::Text, M = Kind::LongText, D = Kind::Date, N = Kind::Number,
                  Q = Kind::Quantity, I = Kind::Count;

const std::vector<Table> &tables()
{
    // Each entry holds a table name, then columns as name, kind and width. The width is 0 where
    // declaredType ignores it, and the column order is the stored order that inserts and
    // tableProblems rely on.
    static const std::vector<Table> all = {
        {"EMP001", {{"CNPCPF", T, 20}, {"NOMEMP", T, 60}, {"ENDEMP", T, 60}, {"NUMEND", T, 10},
                    {"BAIEND", T, 40}, {"CIDEND", T, 40}, {"SIGUFS", T, 2}, {"CEPLOC", T, 10},
                    {"FONEMP", T, 20}, {"EMAEMP", T, 60}, {"USUSIS", T, 20}, {"SENUSU", T, 20}}},
        {"TRL084", {{"OCOTAL", T, 50}}},
        {"TRL085", {{"CODTAL", T, 20}, {"DATHIS", D, 0}, {"OCOTAL", T, 50}, {"DESHIS", M, 0}}},
        {"TRL090", {{"DESCUL", T, 30}}},
        {"TRL095", {{"TRADEF", T, 50}}},
        {"TRL100", {{"CODSFR", T, 20}}},
        {"TRL080", {{"CODTAL", T, 20}, {"LOCTAL", T, 100}, {"LATTAL", T, 30}, {"LOGTAL", T, 30},
                    {"ARETAL", Q, 0}, {"LIKTAL", T, 255}}},
        {"TRL140", {{"CODSFR", T, 20}, {"DATINI", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"DATCOL", D, 0}, {"ESTSAC", N, 0}, {"PERSAC", N, 0}}},
        {"TRL150", {{"CODSFR", T, 20}, {"DATINI", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"TIPSEM", T, 50}, {"AREUTI", Q, 0}, {"POPPLA", Q, 0}, {"PESSEM", Q, 0},
                    {"PERGER", Q, 0}, {"CUSSEM", N, 0}, {"SITPLA", T, 20}, {"NOMAGR", T, 50},
                    {"FORSEM", T, 60}}},
        {"TRL160", {{"CODSFR", T, 20}, {"DATAPL", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"DESFER", T, 60}, {"AREUTI", Q, 0}, {"NRSAPL", I, 0}, {"DOSAPL", Q, 0},
                    {"CUSFER", N, 0}, {"SITPLA", T, 20}, {"NOMAGR", T, 50}, {"FORFER", T, 60}}},
        {"TRL170", {{"CODSFR", T, 20}, {"DATAPL", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"TRADEF", T, 50}, {"DESDEF", T, 60}, {"AREUTI", Q, 0}, {"NRSAPL", I, 0},
                    {"DOSAPL", Q, 0}, {"NRSDIA", I, 0}, {"CUSFER", N, 0}, {"SITPLA", T, 20},
                    {"NOMAGR", T, 50}, {"FORDES", T, 60}}},
        {"TRL180", {{"CODSFR", T, 20}, {"DATAPL", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"OPRREA", T, 60}, {"AREUTI", Q, 0}, {"CONLIT", Q, 0}, {"EQPUTI", T, 50},
                    {"CUSDIE", N, 0}, {"SITPLA", T, 20}, {"FOROLE", T, 60}}},
        {"TRL200", {{"CODSFR", T, 20}, {"DATFIN", D, 0}, {"CODTAL", T, 20}, {"DESCUL", T, 30},
                    {"DATCOL", D, 0}, {"QTDSAC", N, 0}, {"PERSAC", N, 0}, {"COMSAC", T, 60},
                    {"PERPER", Q, 0}}},
    };
    return all;
}

const Table *table(const QString &name)
{
    // Returns a pointer into the static list, or null when no name matches, ignoring case.
    for (const Table &t : tables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

Kind kindOf(const QString &column, bool *known)
{
    // Built once from every table. A column name that appears in several tables keeps the kind of
    // the last table inserted, since QHash::insert replaces.
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> h;
        for (const Table &t : tables())
            for (const Column &c : t.columns)
                h.insert(QString::fromLatin1(c.name), c.kind);
        return h;
    }();
    // The keys are the declared names, all upper case, so the lookup is upper-cased: "codtal"
    // finds CODTAL. An unknown name gives Text, with *known set to false.
    auto it = kinds.constFind(column.toUpper());
    if (known)
        *known = it != kinds.constEnd();
    return it == kinds.constEnd() ? Kind::Text : *it;
}

QString declaredType(const Column &c)
{
    switch (c.kind) {
    case Kind::Text: return QStringLiteral("VARCHAR(%1)").arg(c.width);
    case Kind::LongText: return QStringLiteral("TEXT");
    case Kind::Date: return QStringLiteral("DATE");
    // Number and Quantity share one stored type; they differ only as Kind values.
    case Kind::Number:
    case Kind::Quantity: return QStringLiteral("REAL");
    case Kind::Count: return QStringLiteral("INTEGER");
    }
    // Reached only for a Kind value outside the cases above.
    return QStringLiteral("TEXT");
}

QStringList createStatements()
{
    QStringList s;
    for (const Table &t : tables())
        s << t.createStatement();
    // The list tables hold one value each; a duplicate is a typing slip.
    for (const char *list : {"TRL084", "TRL090", "TRL095", "TRL100"}) {
        // Each name here is in tables(), so t is not null.
        const Table *t = table(QLatin1String(list));
        s << QStringLiteral("CREATE UNIQUE INDEX %1_KEY ON %1 (%2)")
                 .arg(QLatin1String(t->name), QLatin1String(t->columns[0].name));
    }
    s << QStringLiteral("CREATE INDEX TRL080_KEY ON TRL080 (CODTAL)");
    // The same three-column index goes on each of these tables.
    for (const char *plan : {"TRL140", "TRL150", "TRL160", "TRL170", "TRL180", "TRL200"})
        s << QStringLiteral("CREATE INDEX %1_PLANTIO ON %1 (CODSFR, CODTAL, DESCUL)").arg(QLatin1String(plan));
    return s;
}

const std::vector<OrderIndex> &orderIndexes()
{
    static const std::vector<OrderIndex> all = [] {
        std::vector<OrderIndex> out;
        // The tables the search reads.
        for (const char *name : {"TRL080", "TRL085", "TRL140", "TRL150", "TRL160", "TRL170", "TRL180", "TRL200"})
            for (int positions : {1, 2})
                out.push_back({QStringLiteral("%1_ORDEM%2").arg(QLatin1String(name)).arg(positions), table(QLatin1String(name)),
                               positions});
        return out;
    }();
    return all;
}

QStringList tableProblems(const std::function<std::vector<DeclaredColumn>(const Table &)> &columnsOf)
{
    namespace msg = terral::messages;
    QStringList problems;
    for (const Table &t : tables()) {
        // The callback gives the columns a live table has, in stored order; an empty result is
        // taken to mean the table is missing.
        const std::vector<DeclaredColumn> found = columnsOf(t);
        const QString table = QLatin1String(t.name);
        if (found.empty()) {
            problems << msg::tableMissing(table);
            continue;
        }
        // Columns are compared by position with 1-based numbers in the messages: finding DATHIS
        // where CODTAL is declared first reports column 1 as misplaced. Found columns beyond the
        // declared ones are not reported.
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const QString want = QLatin1String(t.columns[i].name);
            if (i >= found.size())
                problems << msg::columnMissing(table, want, int(i) + 1);
            else if (found[i].name.compare(want, Qt::CaseInsensitive) != 0)
                problems << msg::columnMisplaced(table, int(i) + 1, want, found[i].name);
        }
    }
    return problems;
}

} // namespace schema
} // namespace store
