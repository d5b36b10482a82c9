/*
 * Writes a demonstration farm into a database inside one transaction: the property, the lookup
 * lists, and then `scale` copies of twelve plots with their occurrences, plantings, inputs,
 * expenses and sales over three seasons. The figures come from fixed tables of plots, seasons and
 * crops. Two deterministic generators vary them, so the same scale always yields the same rows.
 * Every row goes through a TableWriter, which refuses values the program could not have stored.
 * Copies after the first add a suffix to plot codes and locations and shift the coordinates.
 */
#include "farm/demofarm.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include "store/schema.h"
#include "core/error.h"
#include <QDate>
#include <cmath>
#include <initializer_list>

namespace terral::farm {

namespace {

using store::Value;

// splitmix64: the same numbers on every platform, which <random>'s distributions do not promise.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // Each call advances the state by a fixed increment and mixes it, so the output depends
        // only on the seed and the number of calls made.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits divided by 2^53 give a fraction in [0, 1), scaled onto [low, high); high
    // itself is never returned.
    double real(double low, double high) { return low + (high - low) * double(next() >> 11) / 9007199254740992.0; }
    // Inclusive at both ends: between(-3, 8) yields one of 12 values.
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    // The array size comes from its type, so only built-in arrays can be passed.
    template <typename T, size_t N> const T &pick(const T (&items)[N]) { return items[next() % N]; }

private:
    quint64 m_state;
};

// Rounds to cents: 3.14159 becomes 314.159, rounds to 314 and returns 3.14.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Empty text becomes null, because fits() refuses empty strings in text columns.
Value text(const QString &s) { return s.isEmpty() ? Value::null() : Value::text(s); }
Value text(const char *s) { return text(QString::fromUtf8(s)); }
// Dates are stored as ISO text (yyyy-MM-dd), which the Date case of fits() parses back.
Value date(const QDate &d) { return Value::text(d.toString(Qt::ISODate)); }
Value number(double v) { return Value::real(v); }
Value count(int v) { return Value::integer(v); }

// A value the program could not have stored in that column: the demo would mislead.
bool fits(const store::Column &c, const Value &v)
{
    // Null fits any column.
    if (v.isNull())
        return true;
    switch (c.kind) {
    // Text must be non-empty and within the column width. A date must parse as ISO. Numbers and
    // quantities must be reals and counts integers, so count(3) in a Number column is refused.
    case store::Kind::Text: return v.type == Value::Text && !v.s.isEmpty() && v.s.size() <= c.width;
    case store::Kind::LongText: return v.type == Value::Text && !v.s.isEmpty();
    case store::Kind::Date: return v.type == Value::Text && QDate::fromString(v.s, Qt::ISODate).isValid();
    case store::Kind::Number:
    case store::Kind::Quantity: return v.type == Value::Real;
    case store::Kind::Count: return v.type == Value::Integer;
    }
    // Reached only for a kind not handled above, which is refused.
    return false;
}

// One writer per table, values in stored column order, each checked against its column.
class TableWriter
{
public:
    // The table name must be one the schema knows, since its lookup result is dereferenced.
    TableWriter(store::Database &db, const char *table) : m_rows(db, *store::schema::table(QLatin1String(table))) {}

    void insert(std::initializer_list<Value> values)
    {
        // Values are matched to columns by position, and checking stops at the last column.
        int i = 0;
        for (const Value &v : values) {
            if (size_t(i) >= table().columns.size())
                break;
            const store::Column &c = table().columns[size_t(i++)];
            if (!fits(c, v))
                throw terral::Error(QStringLiteral("%1.%2: valor fora do formato da coluna: %3")
                                       .arg(name(), QLatin1String(c.name), v.s));
        }
        // The row is written only once every checked value fits, so a bad value throws before that
        // row reaches the table.
        m_rows.write(std::vector<Value>(values));
    }
    QString name() const { return QLatin1String(table().name); }
    int rows() const { return m_rows.rowsWritten(); }

private:
    const store::Table &table() const { return m_rows.table(); }
    store::RowWriter m_rows;
};

// ---- The farm: Fazenda Boa Esperança, Rio Verde (GO), soybean with a second crop of maize or beans.

struct PlotSeed {
    const char *code;
    const char *location;
    double latitude;
    double longitude;
    double area; // hectares
};

// Each plot's area in hectares drives every quantity and cost written for it.
const PlotSeed plots[] = {
    {"T01", "Sede - ao lado do barracão de máquinas", -17.7923, -50.9192, 96.4},
    {"T02", "Sede - divisa com a rodovia GO-174", -17.7851, -50.9307, 124.0},
    {"T03", "Chapadão Norte - acesso pela estrada do Rio Doce", -17.7514, -50.9026, 182.5},
    {"T04", "Chapadão Norte - cabeceira da represa", -17.7466, -50.8871, 148.2},
    {"T05", "Retiro do Córrego Fundo - margem direita", -17.8142, -50.9488, 72.8},
    {"T06", "Retiro do Córrego Fundo - margem esquerda", -17.8197, -50.9402, 88.6},
    {"T07", "Baixada do Ribeirão Verdinho", -17.8305, -50.9125, 64.3},
    {"T08", "Pivô Central 1 - irrigado", -17.8011, -50.8954, 52.0},
    {"T09", "Pivô Central 2 - irrigado", -17.8063, -50.8849, 48.5},
    {"T10", "Cabeceira da Serra - entrada pela porteira 3", -17.7702, -50.9611, 110.7},
    {"T11", "Gleba Santa Luzia - área arrendada", -17.8428, -50.8803, 205.0},
    {"T12", "Gleba Santa Luzia - abertura de 2021", -17.8519, -50.8922, 136.9},
};
constexpr int plotCount = int(sizeof(plots) / sizeof(plots[0]));

struct SeasonSpec {
    const char *code;
    int year;
    double inputPrices; // relative to the reference prices below
    double dieselPerLitre;
};

// inputPrices scales the reference costs of seeds, fertilisers, pesticides and non-diesel
// operation costs; dieselPerLitre prices each operation's litres.
const SeasonSpec seasons[] = {
    {"2022/2023", 2022, 1.25, 6.80},
    {"2023/2024", 2023, 0.95, 5.95},
    {"2024/2025", 2024, 0.90, 6.15},
};
constexpr int seasonCount = int(sizeof(seasons) / sizeof(seasons[0]));
// The day the demo stands at: the last season is under way, the earlier ones are harvested and sold.
const QDate demoToday(2024, 11, 20);

enum Crop { Soja, Milho, Feijao, Algodao };

struct SeedSpec {
    const char *variety;
    double population; // plants per hectare
    double thousandSeedWeight; // grams
};
struct FertiliserSpec {
    const char *product;
    int day; // after sowing
    int applications;
    double dosePerHa; // kg
    double pricePerKg;
};
struct PesticideSpec {
    const char *treatment;
    const char *product;
    int day;
    int applications;
    double dosePerHa; // litres or kg
    int intervalDays; // 0: not applicable
    double costPerHa; // per application
};
// A day beyond any cycle, marking an operation dated on the harvest instead of a day after sowing.
constexpr int atHarvest = 100000;
struct OperationSpec {
    const char *operation;
    int day; // after sowing, or atHarvest
    double litresPerHa; // 0: an expense without diesel
    const char *equipment;
    double otherCostPerHa;
    const char *supplier; // nullptr: a fuel station
};
struct CropSpec {
    const char *name;
    int cycleDays;
    double sacksPerHa;
    // One price per entry of seasons, indexed by the planting's season.
    double pricePerSack[seasonCount];
    double seedCostPerHa;
    std::vector<SeedSpec> seeds;
    std::vector<FertiliserSpec> fertilisers;
    std::vector<PesticideSpec> pesticides;
    std::vector<OperationSpec> operations;
    std::vector<const char *> buyers;
};

// Indexed by the Crop value, so the entries must stay in the enum's order.
const CropSpec &crop(Crop c)
{
    static const CropSpec crops[] = {
        {"Soja", 118, 63, {165.0, 118.0, 128.0}, 480,
         {{"Soja BRS 7980 IPRO", 300000, 165}, {"Soja TMG 2383 IPRO", 280000, 172}, {"Soja NS 7709 IPRO", 310000, 158}},
         {{"MAP 11-52-00", 0, 1, 180, 4.9}, {"Cloreto de Potássio 00-00-60", 30, 1, 120, 4.1}},
         {{"Herbicida", "Glifosato 480 SL + Cletodim 240 EC (dessecação)", -10, 1, 3.0, 0, 95},
          {"Fungicida", "Fox Xpro (bixafem + protioconazol)", 45, 3, 0.5, 21, 165}},
         {{"Dessecação e plantio", -10, 9.5, "Trator John Deere 6150J + Plantadeira Jumil 3090", 0, nullptr},
          {"Colheita e transporte", atHarvest, 14, "Colheitadeira Case IH 8250 + caminhão graneleiro", 0, nullptr}},
         {"Cargill Agrícola S.A.", "Bunge Alimentos S.A.", "Caramuru Alimentos S.A.",
          "COMIGO - Cooperativa Agroindustrial"}},
        {"Milho", 150, 105, {72.0, 52.0, 58.0}, 1050,
         {{"Milho DKB 255 PRO3", 62000, 340}, {"Milho AG 8480 PRO4", 65000, 325}},
         {{"NPK 08-20-18", 0, 1, 300, 3.6}, {"Ureia 45-00-00", 25, 1, 150, 3.9}},
         {{"Tratamento de Sementes", "CropStar (imidacloprido + tiodicarbe)", -1, 1, 0.35, 0, 60},
          {"Inseticida", "Premio (clorantraniliprole)", 20, 2, 0.1, 15, 75}},
         {{"Plantio", 0, 6.5, "Trator New Holland T7 + Plantadeira Stara Absoluta", 0, nullptr},
          {"Colheita e secagem", atHarvest, 16, "Colheitadeira John Deere S680", 0, nullptr}},
         {"ADM do Brasil Ltda.", "COMIGO - Cooperativa Agroindustrial", "BRF S.A. - Unidade Rio Verde"}},
        {"Feijão", 90, 48, {310.0, 260.0, 230.0}, 640,
         {{"Feijão Carioca BRS FC402", 240000, 265}, {"Feijão Pérola", 230000, 270}},
         {{"NPK 04-14-08", 0, 1, 350, 3.3}, {"Sulfato de Amônio 21-00-00", 25, 2, 100, 2.6}},
         {{"Tratamento de Sementes", "Maxim XL (fludioxonil + metalaxil)", -1, 1, 0.2, 0, 40},
          {"Herbicida", "Flex (fomesafem)", 20, 1, 0.9, 0, 70},
          {"Fungicida", "Priori Xtra (azoxistrobina + ciproconazol)", 35, 2, 0.3, 15, 120}},
         {{"Plantio", 0, 6, "Trator Valtra A950 + Plantadeira Semeato", 0, nullptr},
          {"Arranquio e colheita", atHarvest, 15, "Recolhedora Miac + trator Valtra A950", 0, nullptr}},
         {"Cerealista Rio Verde Ltda.", "Comercial de Grãos Goiás Ltda."}},
        {"Algodão", 185, 115, {170.0, 135.0, 140.0}, 1500,
         {{"Algodão TMG 44 B2RF", 95000, 110}, {"Algodão FM 985 GLTP", 90000, 115}},
         {{"NPK 05-25-15", 0, 1, 400, 3.8}, {"Ureia 45-00-00", 35, 2, 120, 3.9},
          {"Cloreto de Potássio 00-00-60", 50, 1, 150, 4.1}},
         {{"Herbicida", "Diurom 500 SC + Glifosato 480 SL", -5, 1, 2.5, 0, 85},
          {"Inseticida", "Bulldock 125 SC (beta-ciflutrina), controle do bicudo", 60, 4, 0.1, 5, 55},
          {"Regulador de Crescimento", "Pix HC (cloreto de mepiquate)", 45, 3, 0.25, 10, 35}},
         {{"Plantio", 0, 7, "Trator John Deere 6150J + Plantadeira Jumil 3090", 0, nullptr},
          {"Pulverizações com autopropelido", 40, 4.5, "Pulverizador Jacto Uniport 3030", 0, nullptr},
          {"Beneficiamento e frete da pluma", atHarvest, 0, nullptr, 520, "Algodoeira Rio Verde Ltda."}},
         {"Louis Dreyfus Company Brasil S.A.", "Cargill Agrícola S.A."}},
    };
    return crops[c];
}

// The supplier lists are picked from with the layout generator, so each copy picks the same
// suppliers in the same places.
const char *const seedSuppliers[] = {"Sementes Goiás Ltda.", "Agro Rio Verde Sementes",
                                     "COMIGO - Cooperativa Agroindustrial"};
const char *const fertiliserSuppliers[] = {"Yara Brasil Fertilizantes", "Fertilizantes Heringer",
                                           "COMIGO - Cooperativa Agroindustrial"};
const char *const pesticideSuppliers[] = {"Agrocerrado Insumos Agrícolas", "Lavoro Agro Rio Verde",
                                          "COMIGO - Cooperativa Agroindustrial"};
const char *const fuelSuppliers[] = {"Posto Rodeio Combustíveis", "Auto Posto Rio Verde"};
const char *const agronomists[] = {"Eng. Agr. Marcos Vinícius Prado", "Eng. Agr. Juliana Ferreira Lopes"};

struct OccurrenceSpec {
    const char *type;
    const char *description;
};
const OccurrenceSpec occurrences[] = {
    {"Ataque de Pragas", "Percevejo-marrom acima do nível de controle na bordadura.\n"
                         "Contagem: 3 percevejos por pano de batida.\n"
                         "Aplicar inseticida em até 5 dias."},
    {"Doença Fúngica", "Primeiros sintomas de ferrugem asiática no terço inferior das plantas.\n"
                       "Umidade alta nas últimas duas semanas.\n"
                       "Antecipar a aplicação de fungicida."},
    {"Plantas Daninhas", "Reboleiras de buva e capim-amargo resistentes ao glifosato.\n"
                         "Usar herbicida de outro mecanismo de ação na próxima dessecação."},
    {"Déficit Hídrico", "Veranico de 18 dias no enchimento de grãos.\n"
                        "Perda estimada de 5 a 8 sacas por hectare."},
    {"Granizo", "Chuva de granizo de cerca de 10 minutos.\n"
                "Desfolha de 20% na metade leste do talhão.\n"
                "Seguro agrícola acionado."},
    {"Erosão", "Sulcos de erosão na curva de nível próxima à estrada.\n"
               "Refazer os terraços antes do próximo plantio."},
    {"Análise de Solo", "Coleta de 20 subamostras (0-20 cm) enviada ao laboratório.\n"
                        "Resultado: pH 5,4; V% 48; P 12 mg/dm³.\n"
                        "Recomendada calagem de 2 t/ha."},
    {"Compactação do Solo", "Resistência à penetração elevada entre 15 e 25 cm.\n"
                            "Escarificação prevista para depois da colheita."},
};
const char *const treatmentTypes[] = {"Herbicida", "Fungicida", "Inseticida", "Tratamento de Sementes",
                                      "Regulador de Crescimento"};

struct Planting {
    int plot;
    int season;
    Crop crop;
    QDate sown;
    QDate harvest;
};

// The crop rotation: soybean in summer, cotton on some plots, a second crop of maize or, under
// the pivots, beans after the soybean.
std::vector<Planting> rotation()
{
    std::vector<Planting> out;
    for (int s = 0; s < seasonCount; ++s) {
        const int year = seasons[s].year;
        for (int p = 0; p < plotCount; ++p) {
            // Plot indices 2 and 10 grow cotton except in the second season, when only index 5
            // does; cotton plantings get no second crop.
            const bool cotton = ((p == 2 || p == 10) && s != 1) || (p == 5 && s == 1);
            Planting summer{p, s, cotton ? Algodao : Soja, QDate(), QDate()};
            // Example: plot index 4 in season 0 sows soybean on 1 October 2022 plus (12 + 0) % 35
            // = 12 days, so on 13 October, and harvests 118 + 4 = 122 days later, on 12 February
            // 2023.
            summer.sown = cotton ? QDate(year, 12, 5).addDays(p % 10) : QDate(year, 10, 1).addDays((p * 3 + s * 2) % 35);
            summer.harvest = summer.sown.addDays(crop(summer.crop).cycleDays + p % 7);
            out.push_back(summer);
            if (cotton)
                continue;
            const bool pivot = p == 7 || p == 8;
            // Only the pivot plots (indices 7 and 8, beans) and indices 0, 1, 3, 9 and 11 (maize)
            // get a second crop, sown 7 or 3 days after the soybean harvest.
            if (!pivot && p != 0 && p != 1 && p != 3 && p != 9 && p != 11)
                continue;
            Planting second{p, s, pivot ? Feijao : Milho, summer.harvest.addDays(pivot ? 7 : 3), QDate()};
            second.harvest = second.sown.addDays(crop(second.crop).cycleDays + p % 5);
            out.push_back(second);
        }
    }
    return out;
}

class Farm
{
public:
    explicit Farm(store::Database &db)
        : m_emp(db, "EMP001"), m_occurrenceTypes(db, "TRL084"), m_occurrences(db, "TRL085"), m_crops(db, "TRL090"),
          m_treatments(db, "TRL095"), m_seasons(db, "TRL100"), m_plots(db, "TRL080"), m_plantings(db, "TRL140"),
          m_seeds(db, "TRL150"), m_fertilisers(db, "TRL160"), m_pesticides(db, "TRL170"), m_expenses(db, "TRL180"),
          m_results(db, "TRL200")
    {
    }

    void writeProperty();
    void writeLists();
    void writeCopy(int copy);
    // Table names and rows written, in the order the writers were built, for the caller to report.
    TableCounts counts() const
    {
        TableCounts out;
        for (const TableWriter *w : {&m_emp, &m_occurrenceTypes, &m_occurrences, &m_crops, &m_treatments, &m_seasons,
                                     &m_plots, &m_plantings, &m_seeds, &m_fertilisers, &m_pesticides, &m_expenses,
                                     &m_results})
            out.emplace_back(w->name(), w->rows());
        return out;
    }

private:
    QString plotCode(int plot) const
    {
        const QString base = QString::fromLatin1(plots[plot].code);
        // The first copy keeps the plain code; copy 1 gives T01-0002, copy 12 gives T01-0013, as
        // the number is zero-padded to four digits.
        return m_copy == 0 ? base : QStringLiteral("%1-%2").arg(base).arg(m_copy + 1, 4, 10, QLatin1Char('0'));
    }
    // Where an input stands on the demo's day; now and then one was called off.
    QString situation(const QDate &when, const char *done, int &serial)
    {
        // The counter runs on even for cancelled inputs, so serials 5, 16, 27 and so on are
        // cancelled whatever their date.
        if (serial++ % 11 == 5)
            return QStringLiteral("Cancelado");
        // Days from the demo's day to the input: none or negative counts as done, up to 45
        // received, up to 90 requested, later planned. Example: 1 December 2024 is 11 days ahead,
        // so Recebido.
        const qint64 ahead = demoToday.daysTo(when);
        if (ahead <= 0)
            return QString::fromUtf8(done);
        if (ahead <= 45)
            return QStringLiteral("Recebido");
        if (ahead <= 90)
            return QStringLiteral("Solicitado");
        return QStringLiteral("Planejado");
    }
    // A factor around 1: the default spread gives a value in [0.92, 1.08).
    double jitter(double spread = 0.08) { return m_amounts.real(1.0 - spread, 1.0 + spread); }
    void writePlanting(const Planting &p);

    TableWriter m_emp, m_occurrenceTypes, m_occurrences, m_crops, m_treatments, m_seasons, m_plots, m_plantings,
        m_seeds, m_fertilisers, m_pesticides, m_expenses, m_results;
    // Choices that shape the farm start over with every copy; amounts run on, so copies differ in them.
    Random m_layout{0};
    Random m_amounts{20240915};
    int m_copy = 0;
    // Per-kind counters for situation(); writeCopy resets them so each copy cancels the same
    // inputs.
    int m_seedSerial = 0, m_fertiliserSerial = 0, m_pesticideSerial = 0, m_expenseSerial = 0;
};

// Values follow the table's stored column order; the two trailing nulls leave those columns empty.
void Farm::writeProperty()
{
    // No system user: the program opens without asking for a login.
    m_emp.insert({text("12.345.678/0001-95"), text("Fazenda Boa Esperança"), text("Rodovia GO-174, km 18"),
                  text("s/n"), text("Zona Rural"), text("Rio Verde"), text("GO"), text("75901-970"),
                  text("(64) 3621-4587"), text("contato@fazendaboaesperanca.example"), Value::null(), Value::null()});
}

void Farm::writeLists()
{
    // Lookup lists are written once, before any copy, so all copies share the same crops, seasons
    // and types.
    for (const OccurrenceSpec &o : occurrences)
        m_occurrenceTypes.insert({text(o.type)});
    for (Crop c : {Soja, Milho, Feijao, Algodao})
        m_crops.insert({text(crop(c).name)});
    for (const char *t : treatmentTypes)
        m_treatments.insert({text(t)});
    for (const SeasonSpec &s : seasons)
        m_seasons.insert({text(s.code)});
}

void Farm::writeCopy(int copy)
{
    m_copy = copy;
    // Resetting the layout generator and the serials here lines up each copy's supplier picks,
    // harvest-day shifts and cancellations with the first copy's.
    m_layout = Random(0x7E22A1);
    m_seedSerial = m_fertiliserSerial = m_pesticideSerial = m_expenseSerial = 0;

    for (int p = 0; p < plotCount; ++p) {
        const PlotSeed &plot = plots[p];
        QString location = QString::fromUtf8(plot.location);
        double latitude = plot.latitude, longitude = plot.longitude;
        // Later copies tag the location with their block number and shift each coordinate by up to
        // 0.03 either way.
        if (copy > 0) {
            location += QStringLiteral(" (bloco %1)").arg(copy + 1);
            latitude += m_amounts.real(-0.03, 0.03);
            longitude += m_amounts.real(-0.03, 0.03);
        }
        // No picture paths: a demo cannot know where pictures would lie on this machine.
        m_plots.insert({text(plotCode(p)), text(location), text(QString::number(latitude, 'f', 4)),
                        text(QString::number(longitude, 'f', 4)), number(plot.area), Value::null()});
    }

    constexpr int occurrenceKinds = int(sizeof(occurrences) / sizeof(occurrences[0]));
    for (int p = 0; p < plotCount; ++p) {
        // Even plot indices get three occurrences, odd ones two. Example: p = 1, i = 1 picks kind
        // (3 + 5) % 8 = 0 and date 20 October 2023 plus 30 days, so 19 November 2023.
        const int n = p % 2 == 0 ? 3 : 2;
        for (int i = 0; i < n; ++i) {
            const OccurrenceSpec &o = occurrences[(p * 3 + i * 5) % occurrenceKinds];
            const QDate when = QDate(seasons[i % seasonCount].year, 10, 20).addDays((p * 7 + i * 23) % 140);
            m_occurrences.insert({text(plotCode(p)), date(when), text(o.type), text(o.description)});
        }
    }

    for (const Planting &p : rotation())
        writePlanting(p);
}

void Farm::writePlanting(const Planting &p)
{
    const CropSpec &c = crop(p.crop);
    const SeasonSpec &season = seasons[p.season];
    const double area = plots[p.plot].area;
    const Value seasonCode = text(season.code), plot = text(plotCode(p.plot)), cropName = text(c.name);
    const Value agronomist = text(agronomists[p.plot < plotCount / 2 ? 0 : 1]);

    // Example: 96.4 ha of soybean at factor 1.0 gives 96.4 × 63 = 6073.2, stored as 6073 sacks;
    // the same figure scales the realised harvest below.
    const double sacks = std::round(area * c.sacksPerHa * jitter());
    // The estimated price varies only 4% around the season's reference price.
    const double price = round2(c.pricePerSack[p.season] * jitter(0.04));
    m_plantings.insert({seasonCode, date(p.sown), plot, cropName, date(p.harvest), number(sacks), number(price)});

    // Large plots are sown with two varieties.
    const int varieties = area > 150 ? 2 : 1;
    for (int v = 0; v < varieties; ++v) {
        // The variety rotates with plot, season and variety index. With two varieties the area
        // splits 60/40, so 182.5 ha gives 109.5 and 73 ha.
        const SeedSpec &seed = c.seeds[size_t(p.plot + p.season + v) % c.seeds.size()];
        const double used = varieties == 1 ? area : round2(area * (v == 0 ? 0.6 : 0.4));
        m_seeds.insert({seasonCode, date(p.sown), plot, cropName, text(seed.variety), number(used),
                        number(seed.population), number(round2(seed.thousandSeedWeight * jitter(0.05))),
                        number(std::round(m_amounts.real(85, 95))),
                        number(round2(used * c.seedCostPerHa * season.inputPrices * jitter())),
                        text(situation(p.sown, "Plantado", m_seedSerial)), agronomist,
                        text(m_layout.pick(seedSuppliers))});
    }

    for (const FertiliserSpec &f : c.fertilisers) {
        const QDate when = p.sown.addDays(f.day);
        // Example: 96.4 ha of MAP in the first season at factor 1.0 costs 96.4 × 180 × 1 × 4.9 ×
        // 1.25 = 106,281.
        const double cost = area * f.dosePerHa * f.applications * f.pricePerKg * season.inputPrices * jitter();
        m_fertilisers.insert({seasonCode, date(when), plot, cropName, text(f.product), number(area),
                              count(f.applications), number(f.dosePerHa), number(round2(cost)),
                              text(situation(when, "Aplicado", m_fertiliserSerial)), agronomist,
                              text(m_layout.pick(fertiliserSuppliers))});
    }

    for (const PesticideSpec &d : c.pesticides) {
        const QDate when = p.sown.addDays(d.day);
        // Pesticide cost is per hectare per application, not per unit of product; an interval of 0
        // is stored as null.
        const double cost = area * d.costPerHa * d.applications * season.inputPrices * jitter();
        m_pesticides.insert({seasonCode, date(when), plot, cropName, text(d.treatment), text(d.product), number(area),
                             count(d.applications), number(d.dosePerHa),
                             d.intervalDays > 0 ? count(d.intervalDays) : Value::null(), number(round2(cost)),
                             text(situation(when, "Aplicado", m_pesticideSerial)), agronomist,
                             text(m_layout.pick(pesticideSuppliers))});
    }

    for (const OperationSpec &o : c.operations) {
        // Harvest-time operations take the planting's harvest date; the others count days from
        // sowing, which can fall before it.
        const QDate when = o.day == atHarvest ? p.harvest : p.sown.addDays(o.day);
        const double litres = std::round(area * o.litresPerHa * jitter());
        // Diesel is priced per litre without the season factor, while the other cost per hectare
        // uses it; cotton lint processing has 0 litres, so its fuel column is null and its cost is
        // the other cost alone.
        const double cost = litres * season.dieselPerLitre + area * o.otherCostPerHa * season.inputPrices * jitter();
        m_expenses.insert({seasonCode, date(when), plot, cropName, text(o.operation), number(area),
                           litres > 0 ? number(litres) : Value::null(), text(o.equipment ? o.equipment : ""),
                           number(round2(cost)), text(situation(when, "Utilizado", m_expenseSerial)),
                           text(o.supplier ? o.supplier : m_layout.pick(fuelSuppliers))});
    }

    // Only the last season is unharvested, so it writes no sales.
    if (p.season == seasonCount - 1)
        return; // not harvested yet
    // Large harvests were sold to two buyers.
    const int sales = area > 120 ? 2 : 1;
    const QDate harvested = p.harvest.addDays(m_layout.between(-3, 8));
    // The realised harvest lies between 82% and 108% of the estimate.
    const double realised = sacks * m_amounts.real(0.82, 1.08);
    for (int i = 0; i < sales; ++i) {
        const double share = sales == 1 ? 1.0 : (i == 0 ? 0.55 : 0.45);
        m_results.insert({seasonCode, date(harvested.addDays(2 + 4 * i)), plot, cropName, date(harvested),
                          number(std::round(realised * share)), number(round2(c.pricePerSack[p.season] * jitter(0.07))),
                          text(c.buyers[size_t(p.plot + i) % c.buyers.size()]),
                          number(round2(m_amounts.real(0.8, 4.5)))});
    }
}

} // namespace

TableCounts writeDemoFarm(store::Database &db, int scale)
{
    // Commit is reached only after every copy has been written without throwing.
    store::Transaction transaction(db);
    Farm farm(db);
    farm.writeProperty();
    farm.writeLists();
    // A scale of zero or less writes only the property and the lists.
    for (int copy = 0; copy < scale; ++copy)
        farm.writeCopy(copy);
    transaction.commit();
    return farm.counts();
}

} // namespace terral::farm
