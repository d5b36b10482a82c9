#include "pagedescription.h"

namespace terral {

const FieldDescription *PageDescription::field(const QString &control) const
{
    for (const FieldDescription &f : fields)
        if (f.control == control || (f.kind == FieldKind::DatePair && f.hiddenEdit == control))
            return &f;
    return nullptr;
}

namespace {

FieldDescription edit(const QString &label, const QString &control, const QString &column, int row, int stretch = 1)
{
    FieldDescription f;
    f.label = label;
    f.control = control;
    f.column = column;
    f.row = row;
    f.stretch = stretch;
    return f;
}

FieldDescription lookup(const QString &label, const QString &control, const QString &column,
                        const QString &listTable, int row)
{
    FieldDescription f = edit(label, control, column, row);
    f.kind = FieldKind::Lookup;
    f.listTable = listTable;
    return f;
}

FieldDescription datePair(const QString &label, const QString &picker, const QString &hidden,
                          const QString &column, int row)
{
    FieldDescription f = edit(label, picker, column, row);
    f.kind = FieldKind::DatePair;
    f.hiddenEdit = hidden;
    return f;
}

FieldDescription fixedList(const QString &label, const QString &control, const QString &column,
                           const QStringList &items, int row)
{
    FieldDescription f = edit(label, control, column, row);
    f.kind = FieldKind::FixedList;
    f.items = items;
    return f;
}

PageDescription page(const QString &name, const QString &caption, const QString &table, const QString &heading,
                     const QString &firstStep, const QString &backTile)
{
    PageDescription p;
    p.name = name;
    p.caption = caption;
    p.table = table;
    p.heading = heading;
    p.firstStep = firstStep;
    p.secondStep = QString::fromUtf8(gridStep);
    p.backTile = backTile;
    p.navigatorButtons = RecordNavigator::allButtons();
    return p;
}

void searchTile(PageDescription &p, const QString &tile, const QString &hint, const QString &context)
{
    p.searchTile = tile;
    p.searchHint = hint;
    p.searchContext = context;
}

PageDescription propertyPage()
{
    PageDescription p = page(QStringLiteral("TabSheet2"), QStringLiteral("T02_Propriedade"), QStringLiteral("EMP001"),
                             QStringLiteral("Cadastro de Propriedade"),
                             QStringLiteral("1o Passo - Dados Gerais da Propriedade"), QStringLiteral("Image12"));
    p.secondStep = QStringLiteral("2o Passo - Dados de  Segurança e Acesso ao Sistema");
    p.secondStepBeforeRow = 6;
    FieldDescription state = fixedList(
        QStringLiteral("UF"), QStringLiteral("DBComboBox1"), QStringLiteral("SIGUFS"),
        {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
         QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
         QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
         QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
         QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
         QStringLiteral("SE"), QStringLiteral("TO")},
        3);
    state.capitals = true;
    p.fields = {
        edit(QStringLiteral("CNPJ/CPF"), QStringLiteral("DBEdit_EMP001_CNPJCPF"), QStringLiteral("CNPCPF"), 0),
        edit(QStringLiteral("Nome"), QStringLiteral("DBEdit_EMP001_NOMEMP"), QStringLiteral("NOMEMP"), 1),
        edit(QStringLiteral("Enderaço"), QStringLiteral("DBEdit3"), QStringLiteral("ENDEMP"), 2, 5),
        edit(QStringLiteral("NR"), QStringLiteral("DBEdit9"), QStringLiteral("NUMEND"), 2),
        edit(QStringLiteral("Bairro"), QStringLiteral("DBEdit4"), QStringLiteral("BAIEND"), 3, 3),
        edit(QStringLiteral("Cidade"), QStringLiteral("DBEdit_EMP001_CIDEND"), QStringLiteral("CIDEND"), 3, 3),
        state,
        edit(QStringLiteral("CEP"), QStringLiteral("DBEdit5"), QStringLiteral("CEPLOC"), 4),
        edit(QStringLiteral("Fone"), QStringLiteral("DBEdit_EMP001_FOMEMP"), QStringLiteral("FONEMP"), 4),
        edit(QStringLiteral("E-Mail"), QStringLiteral("DBEdit6"), QStringLiteral("EMAEMP"), 5),
        edit(QStringLiteral("Usuário do Sistema"), QStringLiteral("DBEdit11"), QStringLiteral("USUSIS"), 6),
        edit(QStringLiteral("Senha de Acesso"), QStringLiteral("DBEdit12"), QStringLiteral("SENUSU"), 6),
    };
    p.navigator = QStringLiteral("DBNavigator1");
    p.navigatorButtons = RecordNavigator::editButtons();
    return p;
}

PageDescription settingsPage()
{
    PageDescription p = page(QStringLiteral("TabSheet3"), QStringLiteral("T03_Configurações"), QString(),
                             QStringLiteral("Configurações Gerais"),
                             QStringLiteral("1o Passo - Cadastre ou Altere dados gerais do Planejamento"),
                             QStringLiteral("Image13"));
    p.secondStep.clear();
    p.navigatorButtons.clear();
    p.grids = {
        {QStringLiteral("DBGrid7"), QStringLiteral("TRL084"), {{QStringLiteral("OCOTAL"), QStringLiteral("Ocorrencias Talhões")}}},
        {QStringLiteral("DBGrid1"), QStringLiteral("TRL090"), {{QStringLiteral("DESCUL"), QStringLiteral("Cultura")}}},
        {QStringLiteral("DBGrid2"), QStringLiteral("TRL095"), {{QStringLiteral("TRADEF"), QStringLiteral("Tratamento Defensivo")}}},
        {QStringLiteral("DBGrid3"), QStringLiteral("TRL100"), {{QStringLiteral("CODSFR"), QStringLiteral("Safra")}}},
    };
    return p;
}

PageDescription plotsPage()
{
    PageDescription p = page(QStringLiteral("TabSheet4"), QStringLiteral("T04_Talhoes"), QStringLiteral("TRL080"),
                             QStringLiteral("Cadastro de Talhões"), QStringLiteral("1o Passo - Dados dos Talhões"),
                             QStringLiteral("Image14"));
    searchTile(p, QStringLiteral("Image17"), QStringLiteral("Pesquisar Talhões"), QStringLiteral("TTalhoes"));
    FieldDescription code = edit(QStringLiteral("Código do Talhão"), QStringLiteral("DBEdit1"), QStringLiteral("CODTAL"), 0);
    code.hint = QStringLiteral("Identificação do Talhão conforme distribuição no terreno da propriedade");
    FieldDescription place = edit(QStringLiteral("Localização"), QStringLiteral("DBEdit2"), QStringLiteral("LOCTAL"), 1);
    place.hint = QStringLiteral("Localização do Terreno, Endereço, forma de encontrar...");
    FieldDescription latitude = edit(QStringLiteral("Latitude"), QStringLiteral("DBEdit7"), QStringLiteral("LATTAL"), 2);
    latitude.hint = QStringLiteral("Pegue a Latitute no Google Maps");
    FieldDescription longitude = edit(QStringLiteral("Longitude"), QStringLiteral("DBEdit8"), QStringLiteral("LOGTAL"), 2);
    longitude.hint = QStringLiteral("Pegue a Longitude no Google Maps");
    FieldDescription area = edit(QStringLiteral("Área"), QStringLiteral("DBEdit10"), QStringLiteral("ARETAL"), 3);
    area.hint = QStringLiteral("Área do Terreno (Em He ou M2)");
    FieldDescription picture = edit(QString(), QStringLiteral("DBEdit13"), QStringLiteral("LIKTAL"), 3);
    picture.kind = FieldKind::HiddenEdit;
    p.fields = {code, place, latitude, longitude, area, picture};
    p.grids = {{QStringLiteral("DBGrid4"), p.table,
                {{QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                 {QStringLiteral("LOCTAL"), QStringLiteral("Localização")},
                 {QStringLiteral("LATTAL"), QStringLiteral("Latitude")},
                 {QStringLiteral("LOGTAL"), QStringLiteral("Longitude")},
                 {QStringLiteral("ARETAL"), QStringLiteral("Área")}}}};
    p.navigator = QStringLiteral("DBNavigator2");
    return p;
}

PageDescription historyPage()
{
    PageDescription p = page(QStringLiteral("TabSheet5"), QStringLiteral("T05_Hist_talhao"), QStringLiteral("TRL085"),
                             QStringLiteral("Ocorrências nos Talhões"), QStringLiteral("1o Passo - Dados dos Talhões"),
                             QStringLiteral("Image15"));
    searchTile(p, QStringLiteral("Image16"), QStringLiteral("Pesquisa de Histórico de Talhões"),
               QStringLiteral("THistorico"));
    FieldDescription description = edit(QString(), QStringLiteral("DBMemo1"), QStringLiteral("DESHIS"), 2);
    description.kind = FieldKind::Memo;
    p.fields = {
        lookup(QStringLiteral("Código do Talhão"), QStringLiteral("DBLookupComboBox3"), QStringLiteral("CODTAL"),
               QStringLiteral("TRL080"), 0),
        datePair(QStringLiteral("Data"), QStringLiteral("DateTimePicker1"), QStringLiteral("DBEdit_DATCON"),
                 QStringLiteral("DATHIS"), 0),
        lookup(QStringLiteral("Ocorrencia"), QStringLiteral("DBLookupComboBox1"), QStringLiteral("OCOTAL"),
               QStringLiteral("TRL084"), 1),
        description,
    };
    p.grids = {{QStringLiteral("DBGrid5"), p.table,
                {{QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                 {QStringLiteral("DATHIS"), QStringLiteral("Data")},
                 {QStringLiteral("OCOTAL"), QStringLiteral("Ocorrencia")}}}};
    p.navigator = QStringLiteral("DBNavigator3");
    p.gridFirstInTabOrder = true;
    return p;
}

PageDescription plantingsPage()
{
    PageDescription p = page(QStringLiteral("TabSheet6"), QStringLiteral("T06_Lavoura"), QStringLiteral("TRL140"),
                             QStringLiteral("Cadastro de Lavoura"), QStringLiteral("1o Passo - Dados da Lavoura"),
                             QStringLiteral("Image19"));
    searchTile(p, QStringLiteral("Image18"), QStringLiteral("Pesquisa Registro de Lavouras"), QStringLiteral("TLavoura"));
    p.fields = {
        lookup(QStringLiteral("Safra"), QStringLiteral("DBLookupComboBox5"), QStringLiteral("CODSFR"),
               QStringLiteral("TRL100"), 0),
        lookup(QStringLiteral("Código do Talhão"), QStringLiteral("DBLookupComboBox2"), QStringLiteral("CODTAL"),
               QStringLiteral("TRL080"), 0),
        datePair(QStringLiteral("Data Inicio"), QStringLiteral("DateTimePicker2"), QStringLiteral("DBEdit14"),
                 QStringLiteral("DATINI"), 0),
        lookup(QStringLiteral("Cultura"), QStringLiteral("DBLookupComboBox4"), QStringLiteral("DESCUL"),
               QStringLiteral("TRL090"), 1),
        datePair(QStringLiteral("Data Colheita"), QStringLiteral("DateTimePicker3"), QStringLiteral("DBEdit15"),
                 QStringLiteral("DATCOL"), 1),
        edit(QStringLiteral("Estimativa de Sacas Colhidas"), QStringLiteral("DBEdit16"), QStringLiteral("ESTSAC"), 2),
        edit(QStringLiteral("Preço Estimado por Saca"), QStringLiteral("DBEdit17"), QStringLiteral("PERSAC"), 2),
    };
    p.grids = {{QStringLiteral("DBGrid6"), p.table,
                {{QStringLiteral("CODSFR"), QStringLiteral("Safra")},
                 {QStringLiteral("DATINI"), QStringLiteral("Data Inicio")},
                 {QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                 {QStringLiteral("DESCUL"), QStringLiteral("Cultura")},
                 {QStringLiteral("DATCOL"), QStringLiteral("Data Colheita")},
                 {QStringLiteral("ESTSAC"), QStringLiteral("Est.Sacas")},
                 {QStringLiteral("PERSAC"), QStringLiteral("Preç.Sacas")}}}};
    p.navigator = QStringLiteral("DBNavigator4");
    return p;
}

// What sets one input planning page apart from the other three.
struct InputPlan {
    const char *name, *caption, *table, *heading, *firstStep;
    const char *picker, *hiddenEdit, *dateColumn;
    const char *seasonList, *plotList, *cropList;
    const char *navigator, *grid, *searchTile, *searchHint, *searchContext, *backTile;
    const char *situationControl, *fourthSituation;
    bool gridFirst;
    // The page's own fields before the situation: label, control, column; a lookup names its table.
    struct Own {
        const char *label, *control, *column, *listTable;
    };
    QList<Own> own;
    QList<QPair<const char *, const char *>> gridColumns;
};

PageDescription inputPlanningPage(const InputPlan &d)
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    PageDescription p = page(s(d.name), s(d.caption), s(d.table), s(d.heading), s(d.firstStep), s(d.backTile));
    searchTile(p, s(d.searchTile), s(d.searchHint), s(d.searchContext));
    p.fields = {
        lookup(QStringLiteral("Safra"), s(d.seasonList), QStringLiteral("CODSFR"), QStringLiteral("TRL100"), 0),
        lookup(QStringLiteral("Código do Talhão"), s(d.plotList), QStringLiteral("CODTAL"), QStringLiteral("TRL080"), 0),
        datePair(QStringLiteral("Data Inicio"), s(d.picker), s(d.hiddenEdit), s(d.dateColumn), 0),
        lookup(QStringLiteral("Cultura"), s(d.cropList), QStringLiteral("DESCUL"), QStringLiteral("TRL090"), 0),
    };
    int n = 0;
    for (const InputPlan::Own &o : d.own) {
        const int row = 1 + n++ / 4;
        p.fields << (o.listTable ? lookup(s(o.label), s(o.control), s(o.column), s(o.listTable), row)
                                 : edit(s(o.label), s(o.control), s(o.column), row));
    }
    p.fields << fixedList(QStringLiteral("Situação"), s(d.situationControl), QStringLiteral("SITPLA"),
                          {QStringLiteral("Planejado"), QStringLiteral("Solicitado"), QStringLiteral("Recebido"),
                           s(d.fourthSituation), QStringLiteral("Cancelado")},
                          1 + n / 4);
    GridDescription grid{s(d.grid), p.table, {}};
    for (const auto &c : d.gridColumns)
        grid.columns.append({s(c.first), s(c.second)});
    p.grids = {grid};
    p.navigator = s(d.navigator);
    p.gridFirstInTabOrder = d.gridFirst;
    return p;
}

QList<InputPlan> inputPlans()
{
    return {
        {"TabSheet7", "T07_Sementes", "TRL150", "Planejamento de Sementes", "1o Passo - Dados da Sementes",
         "DateTimePicker4", "DBEdit18", "DATINI", "DBLookupComboBox6", "DBLookupComboBox7", "DBLookupComboBox8",
         "DBNavigator5", "DBGrid8", "Image20", "Pesquisa Planejamento de Sementes", "TSemente", "Image21",
         "DBComboBox2", "Plantado", true,
         {{"Tipo de Semente", "DBEdit19", "TIPSEM", nullptr},
          {"Área Utilizada", "DBEdit20", "AREUTI", nullptr},
          {"População", "DBEdit21", "POPPLA", nullptr},
          {"Peso (mil. Sem.)", "DBEdit22", "PESSEM", nullptr},
          {"% Germinação", "DBEdit23", "PERGER", nullptr},
          {"Custo Total", "DBEdit24", "CUSSEM", nullptr},
          {"Agronomo", "DBEdit25", "NOMAGR", nullptr},
          {"Fornecedor", "DBEdit26", "FORSEM", nullptr}},
         {{"CODSFR", "Safra"}, {"DATINI", "Data Inicio"}, {"CODTAL", "Talhão"}, {"DESCUL", "Cultura"},
          {"TIPSEM", "Tipo Sem"}, {"AREUTI", "Área Utilizada"}, {"POPPLA", "População"}, {"PESSEM", "Peso.Sem."},
          {"PERGER", "% Germinação"}, {"CUSSEM", "Custo Total"}, {"SITPLA", "Situação"}, {"NOMAGR", "Agronomo"},
          {"FORSEM", "Fornecedor"}}},
        {"TabSheet8", "T08_Fertilizante", "TRL160", "Planejamento de Fertilizantes", "1o Passo - Dados dos Fertilizantes",
         "DateTimePicker5", "DBEdit27", "DATAPL", "DBLookupComboBox9", "DBLookupComboBox10", "DBLookupComboBox11",
         "DBNavigator6", "DBGrid9", "Image22", "Pesquisa Planejamento de Fertilizantes", "TFertilizante", "Image23",
         "DBComboBox3", "Aplicado", false,
         {{"Fertilizante", "DBEdit28", "DESFER", nullptr},
          {"Área Aplicada", "DBEdit29", "AREUTI", nullptr},
          {"Nr. Aplicações", "DBEdit30", "NRSAPL", nullptr},
          {"Doses (p/ Ha)", "DBEdit31", "DOSAPL", nullptr},
          {"Custo Total", "DBEdit32", "CUSFER", nullptr},
          {"Agronomo", "DBEdit33", "NOMAGR", nullptr},
          {"Fornecedores", "DBEdit34", "FORFER", nullptr}},
         {{"CODSFR", "Safra"}, {"DATAPL", "Data Aplicação"}, {"CODTAL", "Talhão"}, {"DESCUL", "Cultura"},
          {"DESFER", "Fertilizante"}, {"AREUTI", "Área Utilizada"}, {"NRSAPL", "NR Aplic."}, {"DOSAPL", "Dose Aplic."},
          {"CUSFER", "Custo Total"}, {"SITPLA", "Situação"}, {"NOMAGR", "Agronomo"}, {"FORFER", "Fornecedor"}}},
        {"TabSheet9", "T09_Defensivo", "TRL170", "Planejamento de Defensivos", "1o Passo - Dados dos Defensivos",
         "DateTimePicker6", "DBEdit35", "DATAPL", "DBLookupComboBox12", "DBLookupComboBox13", "DBLookupComboBox14",
         "DBNavigator7", "DBGrid10", "Image25", "Pesquisa Planejamento de Defensivos", "TDefensivo", "Image26",
         "DBComboBox4", "Aplicado", false,
         {{"Tratamento", "DBLookupComboBox15", "TRADEF", "TRL095"},
          {"Defensivos", "DBEdit37", "DESDEF", nullptr},
          {"Área Utilizadas", "DBEdit36", "AREUTI", nullptr},
          {"Nr. Aplicações", "DBEdit38", "NRSAPL", nullptr},
          {"Dose (p/ Ha)", "DBEdit42", "DOSAPL", nullptr},
          {"NR. Dias", "DBEdit43", "NRSDIA", nullptr},
          {"Custo Total", "DBEdit39", "CUSFER", nullptr},
          {"Agronomo", "DBEdit40", "NOMAGR", nullptr},
          {"Fornecedores", "DBEdit41", "FORDES", nullptr}},
         {{"CODSFR", "Safra"}, {"DATAPL", "Data da Aplicação"}, {"CODTAL", "Talhão"}, {"DESCUL", "Cultura"},
          {"TRADEF", "Tratamento"}, {"DESDEF", "Defensivo"}, {"AREUTI", "Área Utilizada"},
          {"NRSAPL", "Nr Aplicações"}, {"DOSAPL", "Doses"}, {"NRSDIA", "NR Dias"}, {"CUSFER", "Custo"},
          {"SITPLA", "Situação"}, {"NOMAGR", "Agronomo"}, {"FORDES", "Fornecedor"}}},
        {"TabSheet10", "T10_Oleo", "TRL180", "Planejamento de Óleo Diesel",
         "1o Passo - Dados de Óleo Diesel e Outras Despesas", "DateTimePicker7", "DBEdit44", "DATAPL",
         "DBLookupComboBox16", "DBLookupComboBox17", "DBLookupComboBox18", "DBNavigator8", "DBGrid11", "Image27",
         "Pesquisa Planejamento de Oleo Díesel e Outras Despesas", "TOleo", "Image28", "DBComboBox5", "Utilizado", false,
         {{"Operação Realizada", "DBEdit45", "OPRREA", nullptr},
          {"Área Utilizadas", "DBEdit46", "AREUTI", nullptr},
          {"Consumo em Litros", "DBEdit49", "CONLIT", nullptr},
          {"Equipamento", "DBEdit50", "EQPUTI", nullptr},
          {"Custo Total", "DBEdit47", "CUSDIE", nullptr},
          {"Fornecedor", "DBEdit48", "FOROLE", nullptr}},
         {{"CODSFR", "Safra"}, {"DATAPL", "Data Aplicação"}, {"CODTAL", "Talhão"}, {"DESCUL", "Cultura"},
          {"OPRREA", "Operação"}, {"AREUTI", "Área Utilizada"}, {"CONLIT", "Consumo LT"}, {"EQPUTI", "Equipamento"},
          {"CUSDIE", "Custo Total"}, {"SITPLA", "Situação"}, {"FOROLE", "Fornecedor"}}},
    };
}

PageDescription resultsPage()
{
    PageDescription p = page(QStringLiteral("TabSheet11"), QStringLiteral("T11_Resultado"), QStringLiteral("TRL200"),
                             QStringLiteral("Resultado da Lavoura"),
                             QStringLiteral("1o Passo - Dados do Resultado da Lavoura"), QStringLiteral("Image30"));
    searchTile(p, QStringLiteral("Image29"), QStringLiteral("Pesquisa de Resultados da Lavoura"),
               QStringLiteral("TResultado"));
    p.fields = {
        lookup(QStringLiteral("Safra"), QStringLiteral("DBLookupComboBox19"), QStringLiteral("CODSFR"),
               QStringLiteral("TRL100"), 0),
        lookup(QStringLiteral("Código do Talhão"), QStringLiteral("DBLookupComboBox20"), QStringLiteral("CODTAL"),
               QStringLiteral("TRL080"), 0),
        datePair(QStringLiteral("Data Inicio"), QStringLiteral("DateTimePicker8"), QStringLiteral("DBEdit51"),
                 QStringLiteral("DATFIN"), 0),
        lookup(QStringLiteral("Cultura"), QStringLiteral("DBLookupComboBox21"), QStringLiteral("DESCUL"),
               QStringLiteral("TRL090"), 1),
        datePair(QStringLiteral("Data Colheita"), QStringLiteral("DateTimePicker9"), QStringLiteral("DBEdit52"),
                 QStringLiteral("DATCOL"), 1),
        edit(QStringLiteral("Quantidade de Sacas"), QStringLiteral("DBEdit53"), QStringLiteral("QTDSAC"), 2),
        edit(QStringLiteral("Preço por Saca"), QStringLiteral("DBEdit54"), QStringLiteral("PERSAC"), 2),
        edit(QStringLiteral("% de Perdas"), QStringLiteral("DBEdit55"), QStringLiteral("PERPER"), 2),
        edit(QStringLiteral("Comprador"), QStringLiteral("DBEdit56"), QStringLiteral("COMSAC"), 3),
    };
    p.grids = {{QStringLiteral("DBGrid12"), p.table,
                {{QStringLiteral("CODSFR"), QStringLiteral("Safra")},
                 {QStringLiteral("DATFIN"), QStringLiteral("Data Final")},
                 {QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                 {QStringLiteral("DESCUL"), QStringLiteral("Cultura")},
                 {QStringLiteral("DATCOL"), QStringLiteral("Data Colheita")},
                 {QStringLiteral("QTDSAC"), QStringLiteral("Qtd. Sacas")},
                 {QStringLiteral("PERSAC"), QStringLiteral("Preço Saca")},
                 {QStringLiteral("COMSAC"), QStringLiteral("Comprador")},
                 {QStringLiteral("PERPER"), QStringLiteral("% Perdas")}}}};
    p.navigator = QStringLiteral("DBNavigator9");
    return p;
}

} // namespace

const QList<PageDescription> &pageDescriptions()
{
    static const QList<PageDescription> pages = [] {
        QList<PageDescription> all = {propertyPage(), settingsPage(), plotsPage(), historyPage(), plantingsPage()};
        for (const InputPlan &plan : inputPlans())
            all << inputPlanningPage(plan);
        all << resultsPage();
        return all;
    }();
    return pages;
}

const PageDescription *pageDescription(const QString &name)
{
    for (const PageDescription &p : pageDescriptions())
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace terral
