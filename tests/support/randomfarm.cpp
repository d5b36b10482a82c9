/*
 * Fills every table in the store's schema with seeded random rows, all inside one transaction that
 * is committed only after the last table is written. fillRandomFarm walks the schema, picks a row
 * count for each table and asks randomValue for each column in turn. randomValue gives
 * single-column tables distinct keys, draws a few named columns from fixed lists so that rows
 * share values, and fills the rest by the column's kind. Each seed always yields the same sequence
 * of draws, so the same farm comes out as long as the schema and these lists keep their order.
 */
#include "randomfarm.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include "store/schema.h"
#include "store/value.h"
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

namespace farmfixture {

namespace {

const QStringList plots{QStringLiteral("T1"), QStringLiteral("Várzea"), QStringLiteral("Sede 'velha'"),
                        QStringLiteral("t2"), QStringLiteral("Área 10%")};
const QStringList crops{QStringLiteral("Soja"), QStringLiteral("Milho"), QStringLiteral("Algodão"),
                        QStringLiteral("açaí"), QStringLiteral("Feijão_carioca")};
const QStringList seasons{QStringLiteral("2022/23"), QStringLiteral("2023/24"), QStringLiteral("2024/25")};
const QStringList situations{QStringLiteral("Planejado"), QStringLiteral("Solicitado"), QStringLiteral("Recebido"),
                             QStringLiteral("Aplicado"), QStringLiteral("Cancelado")};
// Joined at random, these pieces put accents, both kinds of quote, '%', '_', a non-Latin letter
// and a run of blanks into the texts.
const QStringList pieces{QStringLiteral("calcário"), QStringLiteral("Ávila"), QStringLiteral("O'Brien"),
                         QStringLiteral("\"dupla\""), QStringLiteral("50%"), QStringLiteral("a_b"),
                         QStringLiteral("ÇÃO"), QStringLiteral("zimbro"), QStringLiteral("Ω"), QStringLiteral("  ")};

QString randomText(QRandomGenerator &r, int width)
{
    QString s;
    // bounded(1, 6) yields 1 to 5 words, so a text is never empty before truncation, though a cut
    // can leave only blanks or split a word.
    const int words = r.bounded(1, 6);
    for (int i = 0; i < words; ++i)
        s += (i ? QStringLiteral(" ") : QString()) + pieces[r.bounded(int(pieces.size()))];
    // A width of zero or less leaves the text whole; memos pass 0.
    if (width > 0)
        s.truncate(width);
    return s;
}

// Draws happen in a fixed order for each column, so moving a branch or adding a draw changes every
// later value for the same seed.
store::Value randomValue(QRandomGenerator &r, const store::Table &table, const store::Column &c, int row)
{
    const QString name = QLatin1String(c.name);
    // The row number makes each key distinct. With width 10 and row 3, the text is cut to 4
    // characters, for example "calc", which gives "calc 3"; right(c.width) keeps the number when
    // the result is still too long.
    const bool list = table.columns.size() == 1;
    if (list) // the lists' one column is their key: distinct, never empty
        return store::Value::text(QStringLiteral("%1 %2").arg(randomText(r, c.width - 6)).arg(row).right(c.width));
    // Costs, estimates and prices stay filled: the reports stop at an empty one, and a farm whose
    // reports all stop would compare nothing.
    if (!c.required && c.kind != store::Kind::Number && r.bounded(8) == 0)
        return store::Value::null();
    // These named columns are tested after the null draw, so they can still come out empty when
    // they are not required.
    if (name == QLatin1String("CODTAL"))
        return store::Value::text(plots[r.bounded(int(plots.size()))]);
    if (name == QLatin1String("DESCUL"))
        return store::Value::text(crops[r.bounded(int(crops.size()))]);
    if (name == QLatin1String("CODSFR"))
        return store::Value::text(seasons[r.bounded(int(seasons.size()))]);
    if (name == QLatin1String("SITPLA"))
        return store::Value::text(situations[r.bounded(int(situations.size()))]);
    switch (c.kind) {
    case store::Kind::Text:
        // One text in ten is the empty string rather than null, so both kinds of empty reach the
        // engine.
        return store::Value::text(r.bounded(10) == 0 ? QString() : randomText(r, c.width));
    case store::Kind::LongText: {
        // A memo starts as one short text, and one memo in five grows line by line until it passes
        // 3000 characters.
        QString s = randomText(r, 0);
        if (r.bounded(5) == 0) // a long memo, on pages of its own in the earlier version's file
            while (s.size() < 3000)
                s += QStringLiteral("\n") + randomText(r, 0);
        return store::Value::text(s);
    }
    case store::Kind::Date: {
        // Dates fall in the 14000 days after 1990-01-01. One in four gets a time of up to 86399
        // seconds, and a date is written with a time only when that time is not midnight.
        QDateTime when(QDate(1990, 1, 1).addDays(r.bounded(14000)), QTime(0, 0));
        if (r.bounded(4) == 0)
            when = when.addSecs(r.bounded(86400));
        return store::Value::text(when.time() == QTime(0, 0) ? when.date().toString(Qt::ISODate)
                                                              : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case store::Kind::Number:
        if (name.startsWith(QLatin1String("CUS"))) // Currency there: ten-thousandths
            return store::Value::real(double(r.bounded(-2000000, 50000000)) / 100);
        // This gives -100.000 up to 9999.999, in thousandths.
        return store::Value::real(double(r.bounded(-100000, 10000000)) / 1000);
    case store::Kind::Quantity:
        // One quantity in three is exactly zero; the rest fall in [0, 1000).
        return store::Value::real(r.bounded(3) == 0 ? 0.0 : r.generateDouble() * 1000);
    // The upper bound is exclusive: 0 to 39.
    case store::Kind::Count: return store::Value::integer(r.bounded(0, 40));
    }
    // Reached only for a kind that the switch does not list.
    return store::Value::null();
}

} // namespace

void fillRandomFarm(store::Database &db, quint32 seed, int rowsPerTable)
{
    QRandomGenerator r(seed);
    store::Transaction t(db);
    for (const store::Table &table : store::schema::tables()) {
        store::RowWriter writer(db, table);
        // EMP001 always gets exactly one row. Every other table gets from rowsPerTable / 2 to
        // rowsPerTable rows inclusive; for example, 20 gives 10 to 20.
        const int rows = QLatin1String(table.name) == QLatin1String("EMP001") ? 1 : r.bounded(rowsPerTable / 2, rowsPerTable + 1);
        for (int row = 0; row < rows; ++row) {
            std::vector<store::Value> values;
            // One value per column, in the schema's column order.
            for (const store::Column &c : table.columns)
                values.push_back(randomValue(r, table, c, row));
            writer.write(values);
        }
    }
    t.commit();
}

} // namespace farmfixture
