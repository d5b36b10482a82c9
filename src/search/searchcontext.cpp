/*
 * Builds the fixed list of eight search contexts on first use and looks them up, by keyword or by
 * a field choice's label. build() fills one SearchContext, appends a copy of it to the list, then
 * resets it before filling the next. searchContexts() keeps the result in a function-local static.
 * Pointers returned by findSearchContext() and by choice() on those contexts therefore point into
 * that static list and stay valid for the rest of the program.
 */
#include "search/searchcontext.h"

namespace terral {

namespace {

// Appends the contexts in record-page order, TabSheet4 through TabSheet11. A page's place in the
// list thus matches its page number minus four.
QList<SearchContext> build()
{
    QList<SearchContext> list;

    // The titles and headings are literals as the users know them, misspellings included.
    SearchContext c;
    // Each grid entry is title, width and title after a search; the empty third field keeps the
    // same title once a search has run.
    c.keyword = QStringLiteral("TTalhoes");
    c.table = QStringLiteral("TRL080");
    c.page = QStringLiteral("TabSheet4");
    c.grid = {{"Talhão", 100, {}}, {"Localização", 180, {}}, {"Latitude", 80, {}},
              {"Longitude", 80, {}}, {"Área", 80, {}}, {"Link Foto", 255, {}}};
    c.choices = {{"Talhão", "CODTAL"}, {"Localização", "LOCTAL"}, {"Área", "ARETAL"}};
    // Only this context finds its row by prefix. Every later context starts from a reset
    // SearchContext, so its pickByPrefix is false again.
    c.pickByPrefix = true;
    // A pick key pairs a table column with a position in the picked row: here the plot code is
    // read from the row's first cell.
    c.pickKeys = {{"CODTAL", 0}};
    c.csvHeadings = QStringList{"CODTAL", "LOCTAL", "LATITIDE", "LONGITUDE", "AREA", "LINK_IMAGE"};
    c.webTitle = QStringLiteral("RELATÓRIO DE TALHÕES");
    c.webHeadings = QStringList{"TALHÃO", "LOCALIZAÇÃO", "LATITUDE", "LONGITUDE", "AREA", "LINK FOTO"};
    list << c;

    // The reset is needed because assignment only overwrites the fields set below. Without it,
    // pickByPrefix would carry over from TTalhoes, and historyDescription from THistorico into the
    // later contexts.
    c = SearchContext();
    c.keyword = QStringLiteral("THistorico");
    c.table = QStringLiteral("TRL085");
    c.page = QStringLiteral("TabSheet5");
    c.grid = {{"Talhão", 100, {}}, {"Data", 80, {}}, {"Ocorrencia", 150, {}}, {"Histórico", 255, {}}};
    c.choices = {{"Talhão", "CODTAL"}, {"Data", "DATHIS"}, {"Ocorrencia", "OCOTAL"}};
    // The three positions are plot, date and occurrence. These are the same three texts the export
    // uses to find a history description.
    c.pickKeys = {{"CODTAL", 0}, {"DATHIS", 1}, {"OCOTAL", 2}};
    // There are four CSV headings but only three result fields. composeCsv takes 4 − 1 = 3 fields
    // from each row and appends the looked-up description as the fourth.
    c.csvHeadings = QStringList{"CODTAL", "DATHIS", "OCORRENCIA", "HISTORICO"};
    c.webTitle = QStringLiteral("RELATÓRIO DE HISTORICO DE TALHOES");
    c.webHeadings = QStringList{"TALHÃO", "DATA", "OBSERVAÇÃO"};
    // This turns on the history lookup in both exports. In the web listing, each row is also split
    // into two table rows.
    c.historyDescription = true;
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TLavoura");
    c.table = QStringLiteral("TRL140");
    c.page = QStringLiteral("TabSheet6");
    c.grid = {{"Safra", 100, {}}, {"Data Inicio", 80, {}}, {"Talhão", 150, {}}, {"Cultura", 100, {}},
              {"Data Colheita", 100, {}}, {"Estimativa Sacas", 120, {}}, {"Preço Esperado", 100, {}}};
    // The choice label "Talhões" differs from the grid title "Talhão". choice() compares labels
    // exactly, so callers must pass the label as written here.
    c.choices = {{"Safra", "CODSFR"}, {"Data Inicio", "DATINI"}, {"Talhões", "CODTAL"},
                 {"Cultura", "DESCUL"}, {"Data Colheita", "DATCOL"}};
    // Pick keys need not follow position order: CODTAL reads position 2 and DATINI position 1.
    // Matching goes by the stated position, not by the key's place in this list.
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATINI", 1}, {"DESCUL", 3}};
    c.csvHeadings = QStringList{"SAFRA", "DATA_INICIO", "TALHAO", "CULTURA", "DATA_COLHEITA", "ESP_SACAS", "ESP_PRECO"};
    c.webTitle = QStringLiteral("RELATÓRIO DE LAVOURAS");
    c.webHeadings = QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "DAT.COLHEITA", "EST.SACAS", "PREÇO SACA"};
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TSemente");
    c.table = QStringLiteral("TRL150");
    c.page = QStringLiteral("TabSheet7");
    c.grid = {{"Safra", 100, {}},          {"Data Inicio", 80, {}},     {"Talhão", 150, {}},
              {"Cultura", 100, {}},        {"Tipo Semente", 150, {}},   {"Área Utilizada", 100, {}},
              {"População", 100, {}},      {"Peso", 100, {}},           {"% Germinação", 100, {}},
              {"Custo Total", 100, {}},    {"Situação", 100, {}},       {"Agronomo", 255, {}},
              {"Fornecedor", 255, {}}};
    c.choices = {{"Safra", "CODSFR"},  {"Data Inicio", "DATINI"},  {"Talhões", "CODTAL"},
                 {"Cultura", "DESCUL"}, {"Tipo Semente", "TIPSEM"}, {"Situação", "SITPLA"}};
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATINI", 1}, {"DESCUL", 3}, {"TIPSEM", 4}};
    c.csvHeadings = QStringList{"SAFRA",  "DATA_INICIO",    "TALHAO", "CULTURA",  "TIPO_SEMENTE",
                                "AREA_UTILIZADA", "POPULAÇÃO", "PESO", "PER_GERMINAÇÃO", "CUSTO",
                                "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    c.webTitle = QStringLiteral("RELATÓRIO DE PLANEJAMENTO DE SEMENTES");
    c.webHeadings = QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA",  "TIP.SEM.", "AREA",      "POPULAÇÃO",
                                "PESO",  "% GER.", "CUSTO",  "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TFertilizante");
    c.table = QStringLiteral("TRL160");
    c.page = QStringLiteral("TabSheet8");
    // The third field gives this column a different heading once a search has run. It is the only
    // grid column in the list with a title after search.
    c.grid = {{"Safra", 100, {}},           {"Data Aplicação", 80, "Data Inicio"}, {"Talhão", 150, {}},
              {"Cultura", 100, {}},         {"Fertilizante", 150, {}},             {"Área Utilizada", 100, {}},
              {"NR Aplicações", 100, {}},   {"Dosegem (p/ ha)", 100, {}},          {"Custo Total", 100, {}},
              {"Situação", 100, {}},        {"Agronomo", 255, {}},                 {"Fornecedor", 255, {}}};
    c.choices = {{"Safra", "CODSFR"},  {"Data Aplicação", "DATAPL"}, {"Talhões", "CODTAL"},
                 {"Cultura", "DESCUL"}, {"Fertilizante", "DESFER"},   {"Situação", "SITPLA"}};
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATAPL", 1}, {"DESCUL", 3}, {"DESFER", 4}};
    c.csvHeadings = QStringList{"SAFRA",         "DATA_INICIO", "TALHAO", "CULTURA",  "FERTILIZANTE", "AREA_UTILIZADA",
                                "NR_APLICAÇÕES", "DOSAGEM",     "CUSTO",  "SITUAÇÃO", "AGRONOMO",     "FORNECEDOR"};
    c.webTitle = QStringLiteral("RELATÓRIO DE PLANEJAMENTO DE FERTILIZANTES");
    c.webHeadings = QStringList{"SAFRA",     "INICIO",  "TALHÃO", "CULTURA",  "FERTILIZANTE", "AREA",
                                "NR APLIC.", "DOSAGEM", "CUSTO",  "SITUAÇÃO", "AGRONOMO",     "FORNECEDOR"};
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TDefensivo");
    c.table = QStringLiteral("TRL170");
    c.page = QStringLiteral("TabSheet9");
    c.grid = {{"Safra", 100, {}},          {"Data Aplicação", 80, {}}, {"Talhão", 150, {}},
              {"Cultura", 100, {}},        {"Tratamento", 150, {}},    {"Defensivo", 200, {}},
              {"Área Utilizada", 100, {}}, {"Nr Aplicações", 100, {}}, {"Dosegem (p/ ha", 100, {}},
              {"NR Dias", 100, {}},        {"Custo Total", 100, {}},   {"Situação", 100, {}},
              {"Agronomo", 255, {}},       {"Fornecedor", 255, {}}};
    c.choices = {{"Safra", "CODSFR"},     {"Data Aplicação", "DATAPL"}, {"Talhões", "CODTAL"},
                 {"Cultura", "DESCUL"},    {"Defensivo", "DESDEF"},      {"Tratamento", "TRADEF"},
                 {"Situação", "SITPLA"}};
    // The positions follow the grid, where Tratamento (4) comes before Defensivo (5), even though
    // the choices list Defensivo first.
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATAPL", 1}, {"DESCUL", 3}, {"TRADEF", 4}, {"DESDEF", 5}};
    c.csvHeadings = QStringList{"SAFRA",          "DATA_INICIO",   "TALHAO",  "CULTURA", "TRATAMENTO",
                                "DEFENSIVO",      "AREA_UTILIZADA", "NR_APLICAÇÕES", "DOSAGEM", "NR_DIAS",
                                "CUSTO",          "SITUAÇÃO",      "AGRONOMO", "FORNECEDOR"};
    c.webTitle = QStringLiteral("RELATÓRIO DE PLANEJAMENTO DE DEFENSIVOS");
    c.webHeadings = QStringList{"SAFRA", "INICIO",    "TALHÃO",  "CULTURA", "TRATAMENTO", "DEFENSIVO", "AREA",
                                "NR APLIC.", "DOSAGEM", "NR DIAS", "CUSTO", "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TOleo");
    c.table = QStringLiteral("TRL180");
    c.page = QStringLiteral("TabSheet10");
    c.grid = {{"Safra", 100, {}},          {"Data Aplicação", 80, {}}, {"Talhão", 150, {}},
              {"Cultura", 100, {}},        {"Operação", 200, {}},      {"Área Utilizada", 100, {}},
              {"Consumo Litro", 100, {}},  {"Equipamento", 200, {}},   {"Custo Total", 100, {}},
              {"Situação", 100, {}},       {"Fornecedor", 255, {}}};
    c.choices = {{"Safra", "CODSFR"},  {"Data Aplicação", "DATAPL"}, {"Talhões", "CODTAL"},
                 {"Cultura", "DESCUL"}, {"Operação", "OPRREA"},       {"Equipamento", "EQPUTI"},
                 {"Situação", "SITPLA"}};
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATAPL", 1}, {"DESCUL", 3}, {"OPRREA", 4}};
    c.csvHeadings = QStringList{"SAFRA",   "DATA_INICIO", "TALHAO", "CULTURA",  "OPERAÇÃO",  "AREA_UTILIZADA",
                                "CONSUMO", "EQUIPAMENTO", "CUSTO",  "SITUAÇÃO", "FORNECEDOR"};
    c.webTitle = QStringLiteral("RELATÓRIO DE PLANEJAMENTO DE OLEO DIESEL E OUTRAS DESPESAS");
    c.webHeadings = QStringList{"SAFRA",   "INICIO",      "TALHÃO", "CULTURA",  "OPERAÇÃO",  "AREA",
                                "CONSUMO", "EQUIPAMENTO", "CUSTO",  "SITUAÇÃO", "FORNECEDOR"};
    list << c;

    c = SearchContext();
    c.keyword = QStringLiteral("TResultado");
    c.table = QStringLiteral("TRL200");
    c.page = QStringLiteral("TabSheet11");
    c.grid = {{"Safra", 100, {}},      {"Data", 80, {}},        {"Talhão", 100, {}},
              {"Cultura", 80, {}},     {"Data Colheita", 100, {}}, {"Qtd. Saca", 100, {}},
              {"Preço Saca", 100, {}}, {"Comprador", 255, {}},  {"% Perda", 100, {}}};
    // Here the "Data" choice filters on DATFIN. In the lavoura and seed contexts, "Data Inicio"
    // filters on DATINI.
    c.choices = {{"Safra", "CODSFR"},          {"Data", "DATFIN"},     {"Talhão", "CODTAL"},
                 {"Cultura", "DESCUL"},         {"Data Colheita", "DATCOL"}, {"% Perda", "PERPER"},
                 {"Comprador", "COMSAC"}};
    c.pickKeys = {{"CODSFR", 0}, {"CODTAL", 2}, {"DATFIN", 1}, {"DESCUL", 3}};
    c.csvHeadings = QStringList{"SAFRA",     "DATA_INICIO", "TALHAO",    "CULTURA",  "DATA_COLHEITA",
                                "QTD_SACAS", "PREÇO_SACAS", "COMPRADOR", "PER_PERDA"};
    c.webTitle = QStringLiteral("RELATÓRIO RESUMO DO RESULTADO DA LAVOURA");
    c.webHeadings = QStringList{"SAFRA",      "INICIO",      "TALHÃO",    "CULTURA", "COLHEITA",
                                "QTD. SACAS", "PREÇO SACAS", "COMPRADOR", "% PERDA"};
    list << c;

    return list;
}

} // namespace

QStringList SearchContext::fieldChoiceLabels() const
{
    // allFieldsChoice is a plain char literal, hence the Latin-1 conversion.
    QStringList labels{QString::fromLatin1(allFieldsChoice)};
    for (const FieldChoice &f : choices)
        labels << f.label;
    return labels;
}

const SearchContext::FieldChoice *SearchContext::choice(const QString &label) const
{
    for (const FieldChoice &f : choices)
        if (f.label == label)
            return &f;
    return nullptr;
}

// The static is built on the first call only, and C++ makes that first initialisation happen once
// even when threads race. Later calls return the same list with no copy.
const QList<SearchContext> &searchContexts()
{
    static const QList<SearchContext> list = build();
    return list;
}

// The comparison is exact and case-sensitive. A keyword that differs only in letter case finds
// nothing and returns null.
const SearchContext *findSearchContext(const QString &keyword)
{
    for (const SearchContext &c : searchContexts())
        if (c.keyword == keyword)
            return &c;
    return nullptr;
}

} // namespace terral
