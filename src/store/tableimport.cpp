/*
 * Reads a delimited text file of rows for one farm table, matches its headings to the table's
 * columns, turns each cell into a typed value and stores the lines that pass, all inside one
 * transaction. A catalog of the labels each page shows supplies the headings a column may go by,
 * the natural key and the columns a row needs. Headings are compared through importnames::key, so
 * accents, case, underscores and extra spaces do not matter. The constructor reads the heading
 * line and proposes a matching, which setMatching may replace. run then rereads the file, judges
 * each line against a Judge (repeated keys, unknown list values) and writes it with a RowWriter.
 * Refused lines can be copied, with their reasons, to a file beside the source that is committed
 * just before the transaction.
 */
#include "store/tableimport.h"
#include "core/error.h"
#include "core/htmlcsv.h"
#include "core/messages.h"
#include "core/outputdocument.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/plantingtables.h"
#include "store/rowwriter.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <charconv>
#include <string>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace store {

namespace msg = terral::messages;

namespace {

// A stored column name and the headings that may stand for it; the first name is the one
// matchingProblem reports when the column is required and unmatched.
struct ColumnNames {
    const char *column;
    std::vector<const char *> names; // the page's label first
};

// Per table: the title tableNamed also answers to, the columns whose values together must not
// repeat (Judge's check), and the columns a row cannot lack, added to what the database itself
// requires.
struct TableNames {
    const char *table;
    const char *title;
    std::vector<const char *> key;      // the natural key
    std::vector<const char *> required; // what says what the row belongs to
    std::vector<ColumnNames> columns;
};

// The planting's own columns, as every page of a planting's rows heads them.
ColumnNames season() { return {"CODSFR", {"Safra", "SAFRA"}}; }
// Shared by every planting table, so a plot heading reads the same on each of their pages.
ColumnNames plot() { return {"CODTAL", {"Código do Talhão", "Talhão", "TALHAO"}}; }
ColumnNames crop() { return {"DESCUL", {"Cultura", "CULTURA"}}; }
ColumnNames situation() { return {"SITPLA", {"Situação", "SITUAÇÃO"}}; }

// Labels and grid titles as the pages show them, and the headings of the spreadsheet export.
const std::vector<TableNames> &catalog()
{
    // Built once, on the first call; the order here is the order tables() lists. Key and required
    // differ on purpose per table: TRL140, for example, keys on DATINI too but does not require
    // it.
    static const std::vector<TableNames> all = {
        {"TRL080", "Cadastro de Talhões", {"CODTAL"}, {"CODTAL"},
         {{"CODTAL", {"Código do Talhão", "Talhão"}},
          {"LOCTAL", {"Localização"}},
          {"LATTAL", {"Latitude", "LATITIDE"}},
          {"LOGTAL", {"Longitude"}},
          {"ARETAL", {"Área"}},
          {"LIKTAL", {"Link Foto", "LINK_IMAGE"}}}},
        {"TRL090", "Culturas", {"DESCUL"}, {"DESCUL"}, {{"DESCUL", {"Cultura"}}}},
        {"TRL100", "Safras", {"CODSFR"}, {"CODSFR"}, {{"CODSFR", {"Safra"}}}},
        {"TRL085", "Ocorrências nos Talhões", {"CODTAL", "DATHIS", "OCOTAL"}, {"CODTAL"},
         {{"CODTAL", {"Código do Talhão", "Talhão"}},
          {"DATHIS", {"Data"}},
          {"OCOTAL", {"Ocorrencia"}},
          {"DESHIS", {"Histórico"}}}},
        {"TRL140", "Cadastro de Lavoura", {"CODSFR", "CODTAL", "DATINI", "DESCUL"}, {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATINI", {"Data Inicio", "DATA_INICIO"}}, plot(), crop(),
          {"DATCOL", {"Data Colheita", "DATA_COLHEITA"}},
          {"ESTSAC", {"Estimativa de Sacas Colhidas", "Est.Sacas", "ESP_SACAS"}},
          {"PERSAC", {"Preço Estimado por Saca", "Preç.Sacas", "ESP_PRECO"}}}},
        {"TRL150", "Planejamento de Sementes", {"CODSFR", "CODTAL", "DATINI", "DESCUL", "TIPSEM"},
         {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATINI", {"Data Inicio", "DATA_INICIO"}}, plot(), crop(),
          {"TIPSEM", {"Tipo de Semente", "Tipo Sem", "TIPO_SEMENTE"}},
          {"AREUTI", {"Área Utilizada"}},
          {"POPPLA", {"População"}},
          {"PESSEM", {"Peso (mil. Sem.)", "Peso.Sem.", "PESO"}},
          {"PERGER", {"% Germinação", "PER_GERMINAÇÃO"}},
          {"CUSSEM", {"Custo Total", "CUSTO"}},
          situation(),
          {"NOMAGR", {"Agronomo"}},
          {"FORSEM", {"Fornecedor"}}}},
        {"TRL160", "Planejamento de Fertilizantes", {"CODSFR", "CODTAL", "DATAPL", "DESCUL", "DESFER"},
         {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATAPL", {"Data Inicio", "Data Aplicação", "DATA_INICIO"}}, plot(), crop(),
          {"DESFER", {"Fertilizante"}},
          {"AREUTI", {"Área Aplicada", "Área Utilizada"}},
          {"NRSAPL", {"Nr. Aplicações", "NR Aplic.", "NR_APLICAÇÕES"}},
          {"DOSAPL", {"Doses (p/ Ha)", "Dose Aplic.", "DOSAGEM"}},
          {"CUSFER", {"Custo Total", "CUSTO"}},
          situation(),
          {"NOMAGR", {"Agronomo"}},
          {"FORFER", {"Fornecedores", "Fornecedor"}}}},
        {"TRL170", "Planejamento de Defensivos", {"CODSFR", "CODTAL", "DATAPL", "DESCUL", "TRADEF", "DESDEF"},
         {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATAPL", {"Data Inicio", "Data da Aplicação", "DATA_INICIO"}}, plot(), crop(),
          {"TRADEF", {"Tratamento"}},
          {"DESDEF", {"Defensivos", "Defensivo"}},
          {"AREUTI", {"Área Utilizadas", "Área Utilizada"}},
          {"NRSAPL", {"Nr. Aplicações", "Nr Aplicações", "NR_APLICAÇÕES"}},
          {"DOSAPL", {"Dose (p/ Ha)", "Doses", "DOSAGEM"}},
          {"NRSDIA", {"NR. Dias", "NR Dias"}},
          {"CUSFER", {"Custo Total", "Custo"}},
          situation(),
          {"NOMAGR", {"Agronomo"}},
          {"FORDES", {"Fornecedores", "Fornecedor"}}}},
        {"TRL180", "Planejamento de Óleo Diesel", {"CODSFR", "CODTAL", "DATAPL", "DESCUL", "OPRREA"},
         {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATAPL", {"Data Inicio", "Data Aplicação", "DATA_INICIO"}}, plot(), crop(),
          {"OPRREA", {"Operação Realizada", "Operação"}},
          {"AREUTI", {"Área Utilizadas", "Área Utilizada"}},
          {"CONLIT", {"Consumo em Litros", "Consumo LT", "CONSUMO"}},
          {"EQPUTI", {"Equipamento"}},
          {"CUSDIE", {"Custo Total", "CUSTO"}},
          situation(),
          {"FOROLE", {"Fornecedor"}}}},
        {"TRL200", "Resultado da Lavoura", {"CODSFR", "CODTAL", "DATFIN", "DESCUL"}, {"CODSFR", "CODTAL", "DESCUL"},
         {season(), {"DATFIN", {"Data Inicio", "Data Final", "DATA_INICIO"}}, plot(), crop(),
          {"DATCOL", {"Data Colheita", "DATA_COLHEITA"}},
          {"QTDSAC", {"Quantidade de Sacas", "Qtd. Sacas", "QTD_SACAS"}},
          {"PERSAC", {"Preço por Saca", "Preço Saca", "PREÇO_SACAS"}},
          {"COMSAC", {"Comprador"}},
          {"PERPER", {"% de Perdas", "% Perdas", "PER_PERDA"}}}},
    };
    return all;
}

// Case-insensitive linear search; nullptr for a table outside the catalog, which callers take as
// no labels, no key and no catalog-required columns.
const TableNames *namesOf(const QString &table)
{
    for (const TableNames &t : catalog())
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The list each referring column takes its values from.
const char *listOf(const QString &column)
{
    // Looked up by exact column name; a column not listed gets nullptr and is checked against no
    // list. Judge skips the entry when the list is the imported table itself, so importing TRL080
    // does not look CODTAL up in TRL080.
    static const QHash<QString, const char *> lists = {{QStringLiteral("CODTAL"), "TRL080"},
                                                       {QStringLiteral("OCOTAL"), "TRL084"},
                                                       {QStringLiteral("CODSFR"), "TRL100"},
                                                       {QStringLiteral("DESCUL"), "TRL090"},
                                                       {QStringLiteral("TRADEF"), "TRL095"}};
    return lists.value(column, nullptr);
}

// Compares text with qstrcmp rather than pointers, since the names come from separate literals in
// the catalog and the schema.
bool contains(const std::vector<const char *> &names, const char *name)
{
    for (const char *n : names)
        if (qstrcmp(n, name) == 0)
            return true;
    return false;
}

// The text shown by formatText; an encoding outside these three gives an empty string.
QString encodingName(terral::csv::Encoding e)
{
    switch (e) {
    case terral::csv::Encoding::Utf8: return QStringLiteral("UTF-8");
    case terral::csv::Encoding::Utf8WithBom: return QStringLiteral("UTF-8 com BOM");
    case terral::csv::Encoding::Windows1252: return QStringLiteral("Windows-1252");
    }
    return QString();
}

// ASCII digits only, and an empty view is false, so callers that accept an empty part say so
// themselves.
bool allDigits(QStringView v)
{
    if (v.isEmpty())
        return false;
    for (const QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digits in groups of three after the first group of one to three: "1.234.567" by ".".
bool thousandGroups(QStringView whole, QChar group)
{
    // "1.234.567" splits into "1", "234", "567" and passes; "1234.567" fails on its four-digit
    // first group and "1.23" on its two-digit last one. A text without the separator gives one
    // part and fails.
    const auto parts = whole.split(group);
    if (parts.size() < 2 || parts.first().size() > 3 || !allDigits(parts.first()))
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].size() != 3 || !allDigits(parts[i]))
            return false;
    return true;
}
} // namespace

namespace importnames {

// Table names in catalog order.
QStringList tables()
{
    QStringList list;
    for (const TableNames &t : catalog())
        list << QLatin1String(t.table);
    return list;
}

// Decomposes to NFD and drops the non-spacing marks, so "Situação" and "SITUACAO" both become
// "situacao"; underscores become spaces and simplified() collapses runs of spaces, so
// "DATA_INICIO" equals "Data  Inicio".
QString key(const QString &name)
{
    QString out;
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c == QLatin1Char('_') ? QLatin1Char(' ') : c.toCaseFolded();
    }
    return out.simplified();
}

// Matches the normalized name against each table's code and title; the result comes from
// schema::table and is nullptr when nothing matches.
const Table *tableNamed(const QString &name)
{
    const QString wanted = key(name);
    for (const TableNames &t : catalog())
        if (wanted == key(QLatin1String(t.table)) || wanted == key(QString::fromUtf8(t.title)))
            return schema::table(QLatin1String(t.table));
    return nullptr;
}

// A table outside the catalog keeps its own name as its title.
QString title(const QString &table)
{
    const TableNames *t = namesOf(table);
    return t ? QString::fromUtf8(t->title) : table;
}

// The catalog's labels first, then always the upper-cased column name, so a heading equal to the
// stored name matches even for a table the catalog lacks.
QStringList columnNames(const QString &table, const QString &column)
{
    QStringList names;
    if (const TableNames *t = namesOf(table))
        for (const ColumnNames &c : t->columns)
            if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
                for (const char *n : c.names)
                    names << QString::fromUtf8(n);
    names << column.toUpper();
    return names;
}

} // namespace importnames

namespace importtext {

std::optional<double> number(const QString &text, QChar separator)
{
    const QString trimmed = text.trimmed();
    QStringView v(trimmed);
    const bool negative = v.startsWith(QLatin1Char('-'));
    // The sign is taken off here because std::from_chars accepts a leading minus but not a plus;
    // the minus is put back at 490.
    if (negative || v.startsWith(QLatin1Char('+')))
        v = v.mid(1);
    const qsizetype comma = v.lastIndexOf(QLatin1Char(','));
    const qsizetype dot = v.lastIndexOf(QLatin1Char('.'));
    QStringView whole = v, fraction;
    bool ok = true, point = false;
    QChar group;
    if (comma >= 0 && dot >= 0) {
        // Both: the last one is the decimal point, the other groups thousands.
        const qsizetype at = std::max(comma, dot);
        group = at == comma ? QLatin1Char('.') : QLatin1Char(',');
        whole = v.left(at);
        fraction = v.mid(at + 1);
        point = true;
        ok = thousandGroups(whole, group);
    } else if (comma >= 0 || dot >= 0) {
        const qsizetype at = comma >= 0 ? comma : dot;
        // A lone dot counts as grouping only when it groups like thousands and the file is not
        // comma-separated; whole stays the full text and point stays false.
        if (dot >= 0 && separator != QLatin1Char(',') && thousandGroups(v, QLatin1Char('.'))) {
            group = QLatin1Char('.');
        } else {
            whole = v.left(at);
            fraction = v.mid(at + 1);
            point = true;
            // An empty whole part is allowed here (",5"); the fraction must still be digits, so
            // "1," fails this path.
            ok = whole.isEmpty() || allDigits(whole);
        }
    } else {
        ok = allDigits(whole);
    }
    if (point)
        ok = ok && allDigits(fraction);
    if (ok) {
        // ASCII digits only by now: read as C reads them, correctly rounded, without the locale
        // machinery a QString conversion goes through for every cell.
        std::string plain;
        plain.reserve(size_t(v.size()) + 2);
        if (negative)
            plain += '-';
        for (const QChar c : whole)
            if (c != group)
                plain += char(c.unicode());
        // Gives the text a whole part when the input had none: "-,5" becomes "-0.5".
        if (plain.empty() || plain == "-")
            plain += '0';
        if (point) {
            plain += '.';
            for (const QChar c : fraction)
                plain += char(c.unicode());
        }
        double value = 0;
        // The whole text must be read: an out-of-range or otherwise unreadable result falls
        // through to the locale parse below.
        const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (error == std::errc() && end == plain.data() + plain.size() && std::isfinite(value))
            return value;
    }
    // What the user's own locale writes, exponents included ("1,5E-5").
    return valuetext::parseNumber(trimmed);
}

namespace {
// Digits from `at`, at least `least` and at most `most` of them; -1 when there are not.
int digitsAt(QStringView t, qsizetype &at, int least, int most)
{
    int value = 0, n = 0;
    while (at < t.size() && n < most && t[at] >= QLatin1Char('0') && t[at] <= QLatin1Char('9')) {
        value = value * 10 + (t[at].unicode() - '0');
        ++at;
        ++n;
    }
    return n >= least ? value : -1;
}
bool skip(QStringView t, qsizetype &at, QChar c)
{
    if (at >= t.size() || t[at] != c)
        return false;
    ++at;
    return true;
}
} // namespace

// Accepts yyyy-mm-dd and d/m/yyyy with one or two digit day and month, each optionally followed by
// a time; anything else goes to valuetext::parseDateTimeToIso. Returns ISO text, date only when
// the time is midnight.
std::optional<QString> date(const QString &text)
{
    // Read by hand: a date is in nearly every line of a planting's spreadsheet.
    const QStringView t = QStringView(text).trimmed();
    qsizetype at = 0;
    int day = 0, month = 0, year = 0;
    const int first = digitsAt(t, at, 1, 4);
    // `at == 4` means the first group had exactly four digits, which alone makes it a year.
    if (first >= 0 && at == 4 && skip(t, at, QLatin1Char('-'))) {
        year = first;
        month = digitsAt(t, at, 1, 2);
        day = skip(t, at, QLatin1Char('-')) ? digitsAt(t, at, 1, 2) : -1;
    } else if (first >= 0 && at <= 2 && skip(t, at, QLatin1Char('/'))) {
        day = first;
        month = digitsAt(t, at, 1, 2);
        // The year's start, one past the '/', is taken before the skip moves `at`; the difference
        // below must be exactly four digits.
        const qsizetype yearAt = at + 1;
        year = skip(t, at, QLatin1Char('/')) ? digitsAt(t, at, 4, 4) : -1;
        if (at - yearAt != 4)
            year = -1;
    } else {
        return valuetext::parseDateTimeToIso(t.toString());
    }
    // QDate::isValid refuses month 0, a 31st in a 30-day month and 29 February outside leap years.
    if (day < 0 || month < 0 || year < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    QTime time(0, 0);
    // After a space or 'T': hours of one or two digits, minutes of exactly two, seconds optional
    // but of two when given; anything left over refuses the whole cell.
    if (at < t.size()) {
        if (t[at] != QLatin1Char(' ') && t[at] != QLatin1Char('T'))
            return std::nullopt;
        ++at;
        const int h = digitsAt(t, at, 1, 2);
        const int m = skip(t, at, QLatin1Char(':')) ? digitsAt(t, at, 2, 2) : -1;
        const int sec = skip(t, at, QLatin1Char(':')) ? digitsAt(t, at, 2, 2) : 0;
        if (h < 0 || m < 0 || sec < 0 || at != t.size() || !QTime::isValid(h, m, sec))
            return std::nullopt;
        time = QTime(h, m, sec);
    }
    // Both accepted forms carry a four-digit year and day and month below 100, so place-value
    // arithmetic gives the zero-padded yyyy-mm-dd without a formatting call.
    const char16_t iso[10] = {char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                              char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10), u'-',
                              char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'-',
                              char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    QString out(reinterpret_cast<const QChar *>(iso), 10);
    // A time given as 00:00 or 00:00:00 is dropped, storing the same text as a bare date.
    if (time != QTime(0, 0))
        out += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return out;
}

} // namespace importtext

// What a line is held against: the table's keys and the lists, asked of the database, inside the
// import's transaction.
class TableImport::Judge
{
public:
    // Collects the key columns from the catalog and the referring columns from listOf. With no key
    // it builds nothing, and repeated() then always answers that nothing repeats.
    Judge(Database &db, const Table &table) : m_db(db), m_table(table)
    {
        const TableNames *names = namesOf(QLatin1String(table.name));
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const char *column = table.columns[c].name;
            if (names && contains(names->key, column))
                m_key << int(c);
            const char *list = listOf(QLatin1String(column));
            if (list && qstrcmp(list, table.name) != 0)
                m_lists.push_back({int(c), list, {}, {}, nullptr});
        }
        if (m_key.isEmpty())
            return;
        // The keys stored and those of the file's lines so far, each with the line that gave it
        // (0: stored before), in a table of the connection's own that the transaction takes away:
        // the key columns carry no index of their own, and memory is no place for a whole file.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(keysTable)));
        // Dropped first so the table starts empty whenever a table of that name is already on the
        // connection.
        db.exec(dialect::createKeysTable(QLatin1String(keysTable)));
        QStringList columns;
        for (const int c : std::as_const(m_key))
            columns << QLatin1String(table.columns[size_t(c)].name);
        m_findKey = std::make_unique<Statement>(
            db, QStringLiteral("SELECT line FROM %1 WHERE k = ?").arg(QLatin1String(keysTable)));
        // A key already present changes no row, so it keeps the line that gave it first and add()
        // can tell new from known by changedRows.
        m_addKey = std::make_unique<Statement>(
            db, QStringLiteral("INSERT INTO %1 (k, line) VALUES (?, ?) ON CONFLICT DO NOTHING").arg(QLatin1String(keysTable)));
        Statement stored(db, QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(columns.join(QStringLiteral(", ")),
                                                                              QLatin1String(table.name)));
        std::vector<Value> values(table.columns.size());
        while (stored.step()) {
            for (int i = 0; i < m_key.size(); ++i)
                values[size_t(m_key[i])] = stored.value(i);
            add(keyText(values), 0);
        }
    }

    // The key's texts and the line that gave it first (0: stored before) when a row with the same
    // key is there already; otherwise the key is noted as this line's.
    std::optional<std::pair<QStringList, int>> repeated(const std::vector<Value> &values, int line)
    {
        if (m_key.isEmpty())
            return std::nullopt;
        // Added at once: only a key that is there already costs a second look.
        const QString key = keyText(values);
        if (add(key, line))
            return std::nullopt;
        m_findKey->bindText(1, key);
        const int first = m_findKey->step() ? int(m_findKey->value(0).i) : 0;
        m_findKey->reset();
        QStringList texts;
        for (const int c : std::as_const(m_key))
            texts << valuetext::format(m_table.columns[size_t(c)].kind, values[size_t(c)]);
        return std::make_pair(texts, first);
    }

    // Values of referring columns that their lists do not hold: (column, list table).
    std::vector<std::pair<int, QString>> unknownReferences(const std::vector<Value> &values)
    {
        std::vector<std::pair<int, QString>> unknown;
        for (Reference &r : m_lists) {
            const Value &v = values[size_t(r.column)];
            if (v.isNull() || v.type != Value::Text)
                continue;
            // Rows of a spreadsheet run plot after plot: the last value is mostly asked again.
            if (v.s == r.last || r.known.contains(v.s))
                continue;
            // Prepared on first need, one statement per referring column; it looks for the same
            // column name in the list table.
            if (!r.query)
                r.query = std::make_unique<Statement>(
                    m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                              .arg(QLatin1String(r.list), QLatin1String(m_table.columns[size_t(r.column)].name)));
            r.query->bind(1, v);
            const bool found = r.query->step();
            r.query->reset();
            if (found)
                r.last = v.s;
            if (found && r.known.size() < 10000)
                r.known.insert(v.s);
            else if (!found)
                unknown.push_back({r.column, QLatin1String(r.list)});
        }
        return unknown;
    }

    // The prepared statements on the keys table are finalized before the drop. A failing drop is
    // swallowed, since this also runs while an exception unwinds run() or after the transaction
    // has gone.
    ~Judge()
    {
        if (m_key.isEmpty())
            return;
        m_findKey.reset();
        m_addKey.reset();
        try {
            m_db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(keysTable)));
        } catch (const terral::Error &) {
            // Gone with the connection, or with the transaction that made it.
        }
    }

private:
    // The temp schema makes the table the connection's own, invisible to other connections.
    static constexpr const char *keysTable = "temp.terral_import_keys";
    // Texts that hold apart what a key's values hold apart: a unit separator between them, a
    // character of its own for a null.
    QString keyText(const std::vector<Value> &values) const
    {
        QString key;
        key.reserve(96);
        for (const int c : m_key) {
            const Value &v = values[size_t(c)];
            switch (v.type) {
            case Value::Null: key += QChar(0x1); break;
            case Value::Integer: key += QString::number(v.i); break;
            case Value::Real: key += QString::number(v.d, 'g', 17); break;
            case Value::Text: key += v.s; break;
            }
            key += QChar(0x1f);
        }
        return key;
    }
    // False when the key was there already.
    bool add(const QString &key, int line)
    {
        m_addKey->bindText(1, key);
        m_addKey->bind(2, Value::integer(line));
        m_addKey->step();
        m_addKey->reset();
        return m_db.changedRows() > 0;
    }

    // `last` and `known` spare lookups for values already found; `query` is made lazily by
    // unknownReferences.
    struct Reference {
        int column;
        const char *list;
        QString last;
        QSet<QString> known; // a few thousand values at most: a farm's plots, crops, seasons
        std::unique_ptr<Statement> query;
    };
    Database &m_db;
    const Table &m_table;
    QList<int> m_key;
    std::vector<Reference> m_lists;
    std::unique_ptr<Statement> m_findKey;
    std::unique_ptr<Statement> m_addKey;
};

// Throws when the file has no first line. Required columns and widths are read once here, because
// judge() asks for them on every cell; a width the database declares beats the schema's.
TableImport::TableImport(Database &db, const Table &table, const QString &path)
    : m_db(db), m_table(table), m_reader(std::make_unique<terral::csv::Reader>(path))
{
    QStringList first;
    if (!m_reader->next(first))
        throw terral::Error(terral::Error::Code::InvalidValue, msg::importFileEmpty(QDir::toNativeSeparators(path)));
    for (const QString &h : first)
        m_headings << h.trimmed();
    // Asked of every cell: read once.
    const TableNames *names = namesOf(QLatin1String(table.name));
    for (size_t c = 0; c < table.columns.size(); ++c) {
        m_required << ((names && contains(names->required, table.columns[c].name)) || db.isRequired(table, int(c)));
        const int declared = db.width(table, int(c));
        m_widths << (declared > 0 ? declared : table.columns[c].width);
    }
    // Each heading to the first column not yet taken that a person would head with it.
    QList<int> matching;
    QList<int> taken;
    for (const QString &heading : std::as_const(m_headings)) {
        const QString wanted = importnames::key(heading);
        int found = -1;
        for (size_t c = 0; c < table.columns.size() && found < 0; ++c) {
            if (taken.contains(int(c)) || wanted.isEmpty())
                continue;
            for (const QString &name : importnames::columnNames(QLatin1String(table.name), QLatin1String(table.columns[c].name)))
                if (importnames::key(name) == wanted) {
                    found = int(c);
                    break;
                }
        }
        if (found >= 0)
            taken << found;
        matching << found;
    }
    m_matching = matching;
}

TableImport::~TableImport() = default;

const terral::csv::FileFormat &TableImport::format() const { return m_reader->format(); }

QString TableImport::formatText() const
{
    return msg::importFileFormat(format().separator, encodingName(format().encoding));
}

// Heading i gets matching[i] when it names a column not taken by an earlier heading; anything else
// becomes -1. With four headings, {2, 2, 5} gives {2, -1, 5, -1}. Entries past the headings are
// ignored.
void TableImport::setMatching(const QList<int> &matching)
{
    QList<int> taken;
    m_matching.clear();
    for (int i = 0; i < m_headings.size(); ++i) {
        int c = i < matching.size() ? matching[i] : -1;
        if (c < 0 || c >= int(m_table.columns.size()) || taken.contains(c))
            c = -1;
        else
            taken << c;
        m_matching << c;
    }
}

// QList::value gives false for an index outside the columns.
bool TableImport::isRequired(int column) const { return m_required.value(column); }

// One message when no heading matched at all; otherwise the required columns no heading reaches,
// by their first label, or an empty string when the matching can run.
QString TableImport::matchingProblem() const
{
    if (std::all_of(m_matching.cbegin(), m_matching.cend(), [](int c) { return c < 0; }))
        return msg::importNothingMatched(importnames::title(QLatin1String(m_table.name)));
    QStringList missing;
    for (size_t c = 0; c < m_table.columns.size(); ++c)
        if (isRequired(int(c)) && !m_matching.contains(int(c)))
            missing << importnames::columnNames(QLatin1String(m_table.name), QLatin1String(m_table.columns[c].name)).first();
    return missing.isEmpty() ? QString() : msg::importRequiredUnmatched(missing);
}

// "plantio.csv" gives "plantio-recusadas.csv" in the same folder; completeBaseName keeps inner
// dots, so "a.b.txt" gives "a.b-recusadas.txt", and a name without suffix gets ".csv".
QString TableImport::refusedFilePath() const
{
    const QFileInfo file(m_reader->path());
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("-recusadas.")
                               + (file.suffix().isEmpty() ? QStringLiteral("csv") : file.suffix()));
}

// Fills `line` for one record: values by column, refusals and warnings. Extra fields refuse the
// line only when one of them holds text, so trailing separators pass. Key and reference checks run
// only once every cell has passed.
void TableImport::judge(const QStringList &fields, ImportLine &line, Judge &judge)
{
    line.values.assign(m_table.columns.size(), Value::null());
    line.refusals.clear();
    line.warnings.clear();
    if (fields.size() > m_headings.size()) {
        bool extra = false;
        for (qsizetype i = m_headings.size(); i < fields.size() && !extra; ++i)
            extra = !fields[i].trimmed().isEmpty();
        if (extra)
            line.refusals << msg::importTooManyFields(int(fields.size()), int(m_headings.size()));
    }
    const QChar separator = format().separator;
    for (int h = 0; h < m_headings.size(); ++h) {
        const int c = m_matching[h];
        if (c < 0)
            continue;
        const Column &column = m_table.columns[size_t(c)];
        const QString &heading = m_headings[h];
        const QString raw = h < fields.size() ? fields[h] : QString();
        if (raw.trimmed().isEmpty())
            continue; // a blank cell is no value, whatever the column's kind
        Value &value = line.values[size_t(c)];
        switch (column.kind) {
        case Kind::Text:
        case Kind::LongText: {
            const QString text = terral::csv::unguarded(raw);
            // The width bounds only Text; LongText takes any length, and a width of 0 means no
            // bound.
            const int width = m_widths[c];
            if (column.kind == Kind::Text && width > 0 && text.size() > width)
                line.refusals << msg::importTooLong(heading, width, int(text.size()));
            else
                value = Value::text(text);
            break;
        }
        case Kind::Date:
            if (const auto iso = importtext::date(raw))
                value = Value::text(*iso);
            else
                line.refusals << msg::importNotADate(heading, raw.trimmed());
            break;
        case Kind::Number:
        case Kind::Quantity:
            if (const auto n = importtext::number(raw, separator))
                value = Value::real(*n);
            else
                line.refusals << msg::importNotANumber(heading, raw.trimmed());
            break;
        case Kind::Count: {
            const auto n = importtext::number(raw, separator);
            // Kept below 9e15, under 2^53 (about 9.007e15), so the double's whole value converts
            // to qint64 exactly; "3,0" is accepted as 3 and "3,5" refused.
            if (n && std::floor(*n) == *n && std::fabs(*n) < 9e15)
                value = Value::integer(qint64(*n));
            else
                line.refusals << msg::importNotAWholeNumber(heading, raw.trimmed());
            break;
        }
        }
    }
    // A required column reports empty only when its cell really is blank; a cell already refused
    // for its format is not reported again.
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
        if (!line.values[c].isNull() || !isRequired(int(c)))
            continue;
        const int h = int(m_matching.indexOf(int(c)));
        // A value refused above is said once, for what it is.
        const QString raw = h >= 0 && h < fields.size() ? fields[h] : QString();
        if (raw.trimmed().isEmpty())
            line.refusals << msg::importRequiredEmpty(h >= 0 ? m_headings[h] : QLatin1String(m_table.columns[c].name));
    }
    // A refused line never reaches repeated(), so it claims no key a later line could be said to
    // repeat.
    if (line.refused())
        return;
    // Line number above 0: repeats an earlier line of the file; 0: the key was stored before the
    // import.
    if (const auto key = judge.repeated(line.values, line.line)) {
        line.refusals << (key->second > 0 ? msg::importKeyRepeats(key->first, key->second)
                                          : msg::importKeyExists(key->first));
        return;
    }
    // Unknown list values only warn: the line is still written.
    for (const auto &[c, list] : judge.unknownReferences(line.values)) {
        const int h = int(m_matching.indexOf(c));
        // The plots are no list of the settings page, but the farmer knows them as one.
        const QString name = list == QLatin1String(planting::plotsTable) ? QStringLiteral("talhões") : msg::listName(list);
        line.warnings << msg::importUnknownReference(m_headings.value(h), line.values[size_t(c)].s, name);
    }
}

namespace {
// The refused lines, as the person typed them, with their reasons last: written beside the file in
// its own separator and encoding, under a temporary name until the import is done.
class RefusedLines
{
public:
    // Nothing is created until the first add, so an import with no refused lines leaves no file; a
    // BOM is written first only when the source had one.
    RefusedLines(const QString &path, const terral::csv::FileFormat &format) : m_file(path), m_format(format) {}

    void add(const QStringList &fields)
    {
        if (!m_file.isOpen()) {
            if (!m_file.open(QIODevice::WriteOnly))
                throw terral::Error(terral::Error::Code::Io,
                                    msg::cannotCreateFile(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
            if (m_format.encoding == terral::csv::Encoding::Utf8WithBom)
                m_file.write("\xEF\xBB\xBF");
        }
        QString line;
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += m_format.separator;
            QString f = fields[i];
            // Fields that would run as formulas get a leading apostrophe; a field holding the
            // separator, a quote or a line break is quoted with its quotes doubled.
            if (terral::csv::runsAsFormula(f))
                f.prepend(QLatin1Char('\''));
            if (f.contains(m_format.separator) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))
                || f.contains(QLatin1Char('\r')))
                f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            line += f;
        }
        line += QStringLiteral("\r\n");
        // Encoded as the source was, so the file opens the same way the original did.
        const QByteArray bytes =
            m_format.encoding == terral::csv::Encoding::Windows1252 ? terral::document::toWindows1252(line) : line.toUtf8();
        if (m_file.write(bytes) != bytes.size())
            throw terral::Error(terral::Error::Code::Io,
                                msg::cannotCreateFile(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
    }
    bool used() const { return m_used; }
    // QSaveFile writes to a temporary file and replaces the target only on commit; without it the
    // destructor discards what was written.
    void commit()
    {
        m_used = m_file.isOpen();
        if (m_used && !m_file.commit())
            throw terral::Error(terral::Error::Code::Io,
                                msg::cannotCreateFile(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
    }

private:
    QSaveFile m_file;
    terral::csv::FileFormat m_format;
    bool m_used = false;
};
} // namespace

// Order: refuse an unusable matching, check the database is writable unless only checking, reread
// past the headings, then judge and write each line inside one transaction. Check mode still
// writes each line, to learn the writer's refusals, and never commits.
ImportSummary TableImport::run(Mode mode, const LineSeen &seen, const Progress &progress)
{
    if (const QString problem = matchingProblem(); !problem.isEmpty())
        throw terral::Error(terral::Error::Code::InvalidValue, problem);
    if (mode != Mode::Check)
        m_db.checkWritable();
    m_reader->rewind();
    QStringList fields;
    m_reader->next(fields); // the headings

    ImportSummary summary;
    Transaction transaction(m_db);
    Judge checks(m_db, m_table);
    RowWriter writer(m_db, m_table);
    RefusedLines refused(refusedFilePath(), format());
    bool headingWritten = false;
    ImportLine line;
    while (m_reader->next(fields)) {
        if (std::all_of(fields.cbegin(), fields.cend(), [](const QString &f) { return f.trimmed().isEmpty(); }))
            continue; // the rows of ";;;" a spreadsheet leaves below its data
        // The file's own line number, shown in refusals and in "repeats line N".
        line.line = m_reader->line();
        judge(fields, line, checks);
        if (!line.refused()) {
            try {
                writer.write(line.values);
            } catch (const terral::Error &e) {
                // These codes are the row's own fault and refuse just this line; any other error
                // leaves run() and the transaction is not committed.
                switch (e.code()) {
                case terral::Error::Code::Duplicate:
                case terral::Error::Code::TooLong:
                case terral::Error::Code::InvalidValue:
                case terral::Error::Code::Required:
                    line.refusals << msg::importRowRefused(e.message());
                    break;
                default:
                    throw;
                }
            }
        }
        ++summary.lines;
        if (line.refused()) {
            ++summary.refused;
            if (mode == Mode::ValidOnly) {
                if (!headingWritten) {
                    refused.add(m_headings + QStringList{msg::importReasonHeading()});
                    headingWritten = true;
                }
                // A short line is padded with empty fields so its reason lands in the column after
                // the last heading: five headings and three fields give two empty fields, then the
                // reason.
                refused.add(fields + QStringList(qsizetype(std::max<qsizetype>(0, m_headings.size() - fields.size())), QString())
                            + QStringList{line.refusals.join(QStringLiteral("; "))});
            }
        } else if (!line.warnings.isEmpty()) {
            ++summary.warned;
        }
        if (seen)
            seen(line);
        // The progress callback is asked every 256 counted lines; blank lines are skipped before
        // counting.
        if (progress && (summary.lines & 255) == 0 && !progress(m_reader->position(), m_reader->size())) {
            summary.cancelled = true;
            return summary; // the transaction rolls back, the refused lines' file is dropped
        }
    }
    if (progress)
        progress(m_reader->size(), m_reader->size());
    // Check never stores; AllOrNothing stores only with no refused line; ValidOnly stores the
    // lines that passed.
    const bool store = mode == Mode::ValidOnly || (mode == Mode::AllOrNothing && summary.refused == 0);
    if (!store)
        return summary;
    // The refused lines' file is committed first, so a failure to write it throws before any row
    // is committed.
    refused.commit();
    transaction.commit();
    summary.stored = summary.lines - summary.refused;
    if (refused.used())
        summary.refusedFile = refusedFilePath();
    return summary;
}

} // namespace store
