#include "economics/seasoncopy.h"
#include "core/outputdocument.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/plantingtables.h"
#include "store/rowwriter.h"
#include "store/schema.h"
#include "store/seasonrequests.h"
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

QString textOf(const Value &v) { return store::valuetext::format(store::Kind::Text, v); }

namespace planting = store::planting;
static_assert(planting::inputTables.size() == size_t(inputKinds));

const char *inputTable(int kind) { return planting::inputTables[size_t(kind)].table; }
// Row 0 the plantings, then the input kinds in order.
const char *copiedTable(int t) { return t == 0 ? planting::plantingsTable : inputTable(t - 1); }
bool isCancelled(const Value &situation) { return textOf(situation) == planting::situation::cancelled; }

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
            return Value::text(planting::situation::planned);
        return isDate(c) ? moved(v, years) : v;
    }
};

// The plantings the request names, in stored order, and their distinct keys.
struct Selection {
    int plantings = 0;
    QSet<QString> keys; // pairOf(plot, crop)
};

store::season::PlantingKeyFilter filterOf(const Request &r) { return {QString(), r.plot, r.crop}; }

Selection select(store::Database &db, const Request &r)
{
    const Columns columns(planting::plantingsTable);
    const store::season::PlantingKeyFilter filter = filterOf(r);
    store::season::SeasonRowReader rows(db, *columns.table, r.source, &filter);
    Selection s;
    while (rows.next()) {
        ++s.plantings;
        s.keys.insert(pairOf(textOf(rows.value(columns.plot)), textOf(rows.value(columns.crop))));
    }
    return s;
}

Outcome measure(store::Database &db, const Request &r, const QString &target, const Selection &s)
{
    Outcome o;
    o.plantings = s.plantings;
    for (int kind = 0; kind < inputKinds; ++kind) {
        const Columns columns(inputTable(kind));
        store::season::SeasonRowReader rows(db, *columns.table, r.source);
        while (rows.next()) {
            if (!s.keys.contains(pairOf(textOf(rows.value(columns.plot)), textOf(rows.value(columns.crop)))))
                continue;
            if (isCancelled(rows.value(columns.situation))) {
                ++o.cancelled[size_t(kind)];
                if (!r.withCancelled)
                    continue;
            }
            ++o.inputs;
        }
    }
    store::season::forEachPlantingPair(db, target, [&](const Value &plot, const Value &crop) {
        const QString pair = pairOf(textOf(plot), textOf(crop));
        if (s.keys.contains(pair))
            o.existing << pair;
    });
    return o;
}

// Copies the rows of `table` whose key is selected: season replaced, dates moved, situation planned.
int copyRows(store::Database &db, const char *tableName, const Request &r, const QString &target, const Selection &s,
             bool plantings)
{
    const Columns columns(tableName);
    const store::season::PlantingKeyFilter filter = filterOf(r);
    store::season::SeasonRowReader read(db, *columns.table, r.source, plantings ? &filter : nullptr);
    store::RowWriter write(db, *columns.table);
    std::vector<Value> values(size_t(columns.count()));
    while (read.next()) {
        if (!s.keys.contains(pairOf(textOf(read.value(columns.plot)), textOf(read.value(columns.crop)))))
            continue;
        if (!r.withCancelled && columns.situation >= 0 && isCancelled(read.value(columns.situation)))
            continue;
        for (int c = 0; c < columns.count(); ++c)
            values[size_t(c)] = columns.written(c, read.value(c), target, r.years);
        write.write(values);
    }
    return write.rowsWritten();
}

// ---- Taking a copy back

// Rows 0 to 4: plantings and the input kinds; 5: harvests.
QString rowText(int table, const QString &key, qint64 rowKey, bool ofSource)
{
    static const char *const names[] = {"Lavoura", "Sementes", "Fertilizantes", "Defensivos", "Óleo Diesel", "Colheita"};
    const char *tableName = table <= inputKinds ? copiedTable(table) : planting::harvestsTable;
    return QStringLiteral("\"%1 %2\" (%3, linha %4%5)")
        .arg(QString::fromUtf8(names[table]), key, QLatin1String(tableName))
        .arg(rowKey)
        .arg(ofSource ? QStringLiteral(" da safra de origem") : QString());
}

// The rows of one season in one table, in stored order, each with its row key.
class SeasonRows
{
public:
    SeasonRows(store::Database &db, const Columns &columns, const QString &season)
        : m_columns(columns), m_rows(db, *columns.table, season)
    {
    }
    // Only the rows of these keys, and without the cancelled inputs unless `withCancelled`.
    void keep(const QSet<QString> *keys, bool withCancelled)
    {
        m_keys = keys;
        m_withCancelled = withCancelled;
    }
    bool next()
    {
        while (m_rows.next()) {
            if (m_keys && !m_keys->contains(key()))
                continue;
            if (!m_withCancelled && m_columns.situation >= 0 && isCancelled(value(m_columns.situation)))
                continue;
            return true;
        }
        return false;
    }
    Value value(int column) const { return m_rows.value(column); }
    qint64 rowKey() const { return m_rows.key(); }
    QString key() const { return pairOf(textOf(value(m_columns.plot)), textOf(value(m_columns.crop))); }

private:
    const Columns &m_columns;
    store::season::SeasonRowReader m_rows;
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
        const Columns columns(copiedTable(t));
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
        const Columns columns(copiedTable(t));
        SeasonRows source(db, columns, c.source), copied(db, columns, target);
        source.keep(&keys, t == 0 || c.withCancelled);
        for (;;) {
            const bool expected = source.next(), present = copied.next();
            if (!expected && !present)
                break;
            if (!expected)
                return differs(
                    messages::seasonUndoChanged(target, c.source, rowText(t, copied.key(), copied.rowKey(), false)));
            if (!present)
                return differs(
                    messages::seasonUndoMissing(target, c.source, rowText(t, source.key(), source.rowKey(), true)));
            for (int col = 0; col < columns.count(); ++col)
                if (!(columns.written(col, source.value(col), target, c.years) == copied.value(col)))
                    return differs(messages::seasonUndoChanged(target, c.source,
                                                               rowText(t, copied.key(), copied.rowKey(), false)));
            ++alike;
        }
    }
    const Columns harvestColumns(planting::harvestsTable);
    store::season::SeasonRowReader harvest(db, *harvestColumns.table, target);
    if (harvest.next())
        return differs(messages::seasonUndoHarvest(
            target, c.source,
            rowText(inputKinds + 1,
                    pairOf(textOf(harvest.value(harvestColumns.plot)), textOf(harvest.value(harvestColumns.crop))),
                    harvest.key(), false)));
    return {};
}

} // namespace

QStringList seasons(store::Database &db)
{
    QStringList out;
    store::season::forEachSeasonCode(db, [&](const Value &code) {
        const QString s = textOf(code);
        if (!s.isEmpty() && !out.contains(s))
            out << s;
    });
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

Outcome copy(store::Database &db, const Request &r, const std::function<bool()> &carryOn)
{
    const auto ask = [&carryOn] {
        if (carryOn && !carryOn())
            throw WorkStopped(); // the transaction rolls back as it goes
    };
    const QString target = checkedTarget(db, r.target);
    if (target == r.source)
        throw terral::Error(messages::seasonCopySameSeason(r.source));
    db.checkWritable();

    // Two people copying into the same season at once: the one that commits second finds the keys
    // the first stored, once run again, instead of storing every planting twice.
    Outcome o;
    store::runSerializable([&] {
        store::Transaction transaction(db, store::Transaction::Kind::Serializable);
        const Selection s = select(db, r);
        if (s.plantings == 0)
            throw terral::Error(messages::seasonCopyNothing(r.source));
        o = measure(db, r, target, s);
        if (!o.existing.isEmpty())
            throw terral::Error(messages::seasonCopyKeysExist(target, o.existing));

        store::season::addSeasonCode(db, target);
        o.plantings = copyRows(db, planting::plantingsTable, r, target, s, true);
        o.inputs = 0;
        for (int kind = 0; kind < inputKinds; ++kind) {
            ask();
            o.inputs += copyRows(db, inputTable(kind), r, target, s, false);
        }
        ask();
        transaction.commit();
    });
    return o;
}

static Undone undoOnce(store::Database &db, const QString &target, const std::function<void()> &ask)
{
    // Serializable: a planting someone adds to the target meanwhile is not taken back unseen.
    store::Transaction transaction(db, store::Transaction::Kind::Serializable);

    // The keys of the target's plantings and inputs: an input left by a planting deleted since
    // still says what the copy made.
    QSet<QString> keys;
    for (int t = 0; t <= inputKinds; ++t) {
        ask();
        const Columns columns(copiedTable(t));
        store::season::SeasonRowReader rows(db, *columns.table, target);
        while (rows.next())
            keys.insert(pairOf(textOf(rows.value(columns.plot)), textOf(rows.value(columns.crop))));
    }
    if (keys.isEmpty())
        throw terral::Error(messages::seasonUndoNothing(target));

    int copiedInputs = 0;
    for (int kind = 0; kind < inputKinds; ++kind)
        copiedInputs += store::season::seasonRowCount(db, inputTable(kind), target);

    // Every other season holding all the target's keys could have made it; the first alike wins.
    const QStringList sources = store::season::seasonsWithPlantings(db, target);
    // Refused, the season that came nearest says where it differs; one alike in no row made nothing.
    Difference nearest;
    for (const QString &source : sources) {
        ask();
        QSet<QString> found;
        bool hasCancelled = false;
        {
            const Columns plantingColumns(planting::plantingsTable);
            SeasonRows rows(db, plantingColumns, source);
            rows.keep(&keys, true);
            while (rows.next())
                found.insert(rows.key());
        }
        if (found.size() != keys.size())
            continue;
        for (int kind = 0; kind < inputKinds; ++kind) {
            const Columns columns(inputTable(kind));
            SeasonRows rows(db, columns, source);
            rows.keep(&keys, true);
            while (!hasCancelled && rows.next())
                hasCancelled = isCancelled(rows.value(columns.situation));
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
                               store::season::seasonRowCount(db, planting::plantingsTable, target), copiedInputs};
                for (int t = 0; t <= inputKinds; ++t) {
                    ask();
                    store::season::deleteSeasonRows(db, copiedTable(t), target);
                }
                ask();
                transaction.commit();
                return u;
            }
            if (difference.alike > nearest.alike)
                nearest = difference;
        }
    }
    throw terral::Error(nearest.alike == 0 ? messages::seasonUndoNoSource(target) : nearest.refusal);
}

Undone undo(store::Database &db, const QString &typed, const std::function<bool()> &carryOn)
{
    const auto ask = [&carryOn] {
        if (carryOn && !carryOn())
            throw WorkStopped(); // the transaction rolls back as it goes
    };
    const QString target = typed.trimmed();
    if (target.isEmpty())
        throw terral::Error(messages::seasonCopyTargetMissing());
    db.checkWritable();
    Undone undone;
    store::runSerializable([&] { undone = undoOnce(db, target, ask); });
    return undone;
}

} // namespace terral::seasoncopy
