/*
 * Builds, once, the fixed list of page descriptions the described pages are made from: for each
 * page its name, caption, table, heading, step captions, fields with their rows, grids and grid
 * columns, navigator, back tile and search tile. Small builder functions fill FieldDescription and
 * PageDescription from defaults and the pages change what differs. The four input planning pages
 * share one layout made by inputPlanningPage from an InputPlan, whose own fields are written with
 * chained OwnField setters. The list lives in a function-local static, so the pointers field() and
 * pageDescription() return into it stay valid for the program's life.
 */
#include "pages/pagedescription.h"
#include "store/plantingtables.h"
#include <initializer_list>
#include <utility>

namespace terral {

const FieldDescription *PageDescription::field(const QString &control) const
{
    // A date pair also matches on its hidden bound edit, so either of its widgets finds the same
    // field. The first match wins; null when no field matches.
    for (const FieldDescription &f : fields)
        if (f.control == control || (f.kind == FieldKind::DatePair && f.hiddenEdit == control))
            return &f;
    return nullptr;
}

namespace {

FieldDescription edit(const QString &label, const QString &control, const QString &column, int row, int stretch = 1)
{
    // Every other field builder starts here, so kind keeps FieldDescription's default unless a
    // builder sets it; stretch defaults to 1.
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
    // column is the record's column; listTable is the table the list draws its entries from.
    FieldDescription f = edit(label, control, column, row);
    f.kind = FieldKind::Lookup;
    f.listTable = listTable;
    return f;
}

FieldDescription datePair(const QString &label, const QString &picker, const QString &hidden,
                          const QString &column, int row)
{
    // The picker is the field's control and the hidden bound edit goes to hiddenEdit, which
    // field() also matches.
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
    // Every page starts with the grid caption as its second step and all navigator buttons; the
    // page functions then change what differs.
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
    // The property page alone keeps only the edit navigator buttons and has a second step of its
    // own, placed before row 6, the row of the system user and password.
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
    // Fields with the same row number share a row; the address takes stretch 5 against 1 for its
    // number, and bairro and cidade 3 each.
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
    // The settings page has no table of its own, an empty name, and no second step or navigator
    // buttons; each of its grids names its own table and shows one column.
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
    // The grid below reuses p.table, so the fields and the list show the same table.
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
    // A field with no label and the HiddenEdit kind, bound to LIKTAL.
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
    // A Memo field with no label, alone on row 2.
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
    // Here the grid comes before the fields in tab order.
    p.gridFirstInTabOrder = true;
    return p;
}

PageDescription plantingsPage()
{
    // Two date pairs, start on row 0 and harvest on row 1, each with its own hidden bound edit.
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

// One of an input planning page's own fields, before its situation list; named setters, so a
// control and a column cannot trade places unnoticed.
class OwnField
{
public:
    // Only the label is set at construction; control and column start empty and listTable null,
    // which makes describe() build a plain edit.
    explicit OwnField(const char *label) : m_label(label) {}
    OwnField control(const char *objectName) const { return with(&OwnField::m_control, objectName); }
    OwnField column(const char *name) const { return with(&OwnField::m_column, name); }
    // A lookup list on the same-named column of this table, in place of an edit.
    OwnField lookupOn(const char *table) const { return with(&OwnField::m_listTable, table); }

    FieldDescription describe(int row) const
    {
        const auto s = [](const char *text) { return QString::fromUtf8(text); };
        // A set listTable makes a lookup on that table; otherwise a plain edit, both on the row
        // the caller gives.
        return m_listTable ? lookup(s(m_label), s(m_control), s(m_column), s(m_listTable), row)
                           : edit(s(m_label), s(m_control), s(m_column), row);
    }

private:
    // Copies the whole field and changes one member through a pointer to member, so every setter
    // returns a new value and leaves the one it was called on unchanged.
    OwnField with(const char *OwnField::*member, const char *value) const
    {
        OwnField f = *this;
        f.*member = value;
        return f;
    }

    // Only the pointers are kept, so the texts must outlive the OwnField; the string literals used
    // below do.
    const char *m_label;
    const char *m_control = "";
    const char *m_column = "";
    const char *m_listTable = nullptr;
};

// What sets one input planning page apart from the other three; filled member by member.
struct InputPlan {
    const char *name = "";    // TabSheet7 …
    const char *caption = ""; // T07_Sementes …
    const char *table = "";
    const char *heading = "";
    const char *firstStep = "";
    const char *datePicker = "";
    const char *dateEdit = ""; // the hidden bound edit behind the date picker
    const char *dateColumn = "";
    const char *seasonList = "";
    const char *plotList = "";
    const char *cropList = "";
    const char *navigator = "";
    const char *grid = "";
    const char *searchTile = "";
    const char *searchHint = "";
    const char *searchContext = "";
    const char *backTile = "";
    // The fixed list bound to SITPLA; its items come from store::planting::situationsOf for the
    // page's table.
    const char *situationList = "";
    // Left false except by the seed plan.
    bool gridFirstInTabOrder = false;
    QList<OwnField> ownFields;
    QList<GridColumn> gridColumns;
};

PageDescription inputPlanningPage(const InputPlan &d)
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // Each page's back and search tiles come from the plan like its names.
    PageDescription p = page(s(d.name), s(d.caption), s(d.table), s(d.heading), s(d.firstStep), s(d.backTile));
    searchTile(p, s(d.searchTile), s(d.searchHint), s(d.searchContext));
    // Row 0 is the same on all four pages: season, plot, date and crop, the three lists on the
    // same columns and list tables; only the controls and the date column vary.
    p.fields = {
        lookup(QStringLiteral("Safra"), s(d.seasonList), QStringLiteral("CODSFR"), QStringLiteral("TRL100"), 0),
        lookup(QStringLiteral("Código do Talhão"), s(d.plotList), QStringLiteral("CODTAL"), QStringLiteral("TRL080"), 0),
        datePair(QStringLiteral("Data Inicio"), s(d.datePicker), s(d.dateEdit), s(d.dateColumn), 0),
        lookup(QStringLiteral("Cultura"), s(d.cropList), QStringLiteral("DESCUL"), QStringLiteral("TRL090"), 0),
    };
    // Own fields fill rows from 1 four at a time, and the situation list takes the slot after the
    // last one. Example: the seed plan's 8 fields fill rows 1 and 2 and put the situation alone on
    // row 3; the fertilizer plan's 7 make it the fourth on row 2; the pesticide plan's 9 leave one
    // field and the situation on row 3.
    int n = 0;
    for (const OwnField &own : d.ownFields)
        p.fields << own.describe(1 + n++ / 4);
    p.fields << fixedList(QStringLiteral("Situação"), s(d.situationList), QStringLiteral("SITPLA"),
                          store::planting::situationsOf(s(d.table)),
                          1 + n / 4);
    // One grid over the page's own table, columns as the plan lists them.
    p.grids = {{s(d.grid), p.table, d.gridColumns}};
    p.navigator = s(d.navigator);
    p.gridFirstInTabOrder = d.gridFirstInTabOrder;
    return p;
}

// The grid's columns, each a column name and its title.
QList<GridColumn> columns(std::initializer_list<std::pair<const char *, const char *>> columnsAndTitles)
{
    // Pairs are kept in the order given.
    QList<GridColumn> list;
    for (const auto &[column, title] : columnsAndTitles)
        list.append({QString::fromUtf8(column), QString::fromUtf8(title)});
    return list;
}

InputPlan seedPlan()
{
    // The only planning page with the grid first in tab order, and the only one whose date column
    // is DATINI rather than DATAPL.
    InputPlan d;
    d.name = "TabSheet7";
    d.caption = "T07_Sementes";
    d.table = "TRL150";
    d.heading = "Planejamento de Sementes";
    d.firstStep = "1o Passo - Dados da Sementes";
    d.datePicker = "DateTimePicker4";
    d.dateEdit = "DBEdit18";
    d.dateColumn = "DATINI";
    d.seasonList = "DBLookupComboBox6";
    d.plotList = "DBLookupComboBox7";
    d.cropList = "DBLookupComboBox8";
    d.navigator = "DBNavigator5";
    d.grid = "DBGrid8";
    d.searchTile = "Image20";
    d.searchHint = "Pesquisa Planejamento de Sementes";
    d.searchContext = "TSemente";
    d.backTile = "Image21";
    d.situationList = "DBComboBox2";
    d.gridFirstInTabOrder = true;
    d.ownFields = {
        OwnField("Tipo de Semente").control("DBEdit19").column("TIPSEM"),
        OwnField("Área Utilizada").control("DBEdit20").column("AREUTI"),
        OwnField("População").control("DBEdit21").column("POPPLA"),
        OwnField("Peso (mil. Sem.)").control("DBEdit22").column("PESSEM"),
        OwnField("% Germinação").control("DBEdit23").column("PERGER"),
        OwnField("Custo Total").control("DBEdit24").column("CUSSEM"),
        OwnField("Agronomo").control("DBEdit25").column("NOMAGR"),
        OwnField("Fornecedor").control("DBEdit26").column("FORSEM"),
    };
    d.gridColumns = columns({{"CODSFR", "Safra"}, {"DATINI", "Data Inicio"}, {"CODTAL", "Talhão"},
                             {"DESCUL", "Cultura"}, {"TIPSEM", "Tipo Sem"}, {"AREUTI", "Área Utilizada"},
                             {"POPPLA", "População"}, {"PESSEM", "Peso.Sem."}, {"PERGER", "% Germinação"},
                             {"CUSSEM", "Custo Total"}, {"SITPLA", "Situação"}, {"NOMAGR", "Agronomo"},
                             {"FORSEM", "Fornecedor"}});
    return d;
}

InputPlan fertilizerPlan()
{
    InputPlan d;
    d.name = "TabSheet8";
    d.caption = "T08_Fertilizante";
    d.table = "TRL160";
    d.heading = "Planejamento de Fertilizantes";
    d.firstStep = "1o Passo - Dados dos Fertilizantes";
    d.datePicker = "DateTimePicker5";
    d.dateEdit = "DBEdit27";
    d.dateColumn = "DATAPL";
    d.seasonList = "DBLookupComboBox9";
    d.plotList = "DBLookupComboBox10";
    d.cropList = "DBLookupComboBox11";
    d.navigator = "DBNavigator6";
    d.grid = "DBGrid9";
    d.searchTile = "Image22";
    d.searchHint = "Pesquisa Planejamento de Fertilizantes";
    d.searchContext = "TFertilizante";
    d.backTile = "Image23";
    d.situationList = "DBComboBox3";
    d.ownFields = {
        OwnField("Fertilizante").control("DBEdit28").column("DESFER"),
        OwnField("Área Aplicada").control("DBEdit29").column("AREUTI"),
        OwnField("Nr. Aplicações").control("DBEdit30").column("NRSAPL"),
        OwnField("Doses (p/ Ha)").control("DBEdit31").column("DOSAPL"),
        OwnField("Custo Total").control("DBEdit32").column("CUSFER"),
        OwnField("Agronomo").control("DBEdit33").column("NOMAGR"),
        OwnField("Fornecedores").control("DBEdit34").column("FORFER"),
    };
    d.gridColumns = columns({{"CODSFR", "Safra"}, {"DATAPL", "Data Aplicação"}, {"CODTAL", "Talhão"},
                             {"DESCUL", "Cultura"}, {"DESFER", "Fertilizante"}, {"AREUTI", "Área Utilizada"},
                             {"NRSAPL", "NR Aplic."}, {"DOSAPL", "Dose Aplic."}, {"CUSFER", "Custo Total"},
                             {"SITPLA", "Situação"}, {"NOMAGR", "Agronomo"}, {"FORFER", "Fornecedor"}});
    return d;
}

InputPlan pesticidePlan()
{
    InputPlan d;
    d.name = "TabSheet9";
    d.caption = "T09_Defensivo";
    d.table = "TRL170";
    d.heading = "Planejamento de Defensivos";
    d.firstStep = "1o Passo - Dados dos Defensivos";
    d.datePicker = "DateTimePicker6";
    d.dateEdit = "DBEdit35";
    d.dateColumn = "DATAPL";
    d.seasonList = "DBLookupComboBox12";
    d.plotList = "DBLookupComboBox13";
    d.cropList = "DBLookupComboBox14";
    d.navigator = "DBNavigator7";
    d.grid = "DBGrid10";
    d.searchTile = "Image25";
    d.searchHint = "Pesquisa Planejamento de Defensivos";
    d.searchContext = "TDefensivo";
    d.backTile = "Image26";
    d.situationList = "DBComboBox4";
    d.ownFields = {
        OwnField("Tratamento").control("DBLookupComboBox15").column("TRADEF").lookupOn("TRL095"),
        OwnField("Defensivos").control("DBEdit37").column("DESDEF"),
        OwnField("Área Utilizadas").control("DBEdit36").column("AREUTI"),
        OwnField("Nr. Aplicações").control("DBEdit38").column("NRSAPL"),
        OwnField("Dose (p/ Ha)").control("DBEdit42").column("DOSAPL"),
        OwnField("NR. Dias").control("DBEdit43").column("NRSDIA"),
        OwnField("Custo Total").control("DBEdit39").column("CUSFER"),
        OwnField("Agronomo").control("DBEdit40").column("NOMAGR"),
        OwnField("Fornecedores").control("DBEdit41").column("FORDES"),
    };
    d.gridColumns = columns({{"CODSFR", "Safra"}, {"DATAPL", "Data da Aplicação"}, {"CODTAL", "Talhão"},
                             {"DESCUL", "Cultura"}, {"TRADEF", "Tratamento"}, {"DESDEF", "Defensivo"},
                             {"AREUTI", "Área Utilizada"}, {"NRSAPL", "Nr Aplicações"}, {"DOSAPL", "Doses"},
                             {"NRSDIA", "NR Dias"}, {"CUSFER", "Custo"}, {"SITPLA", "Situação"},
                             {"NOMAGR", "Agronomo"}, {"FORDES", "Fornecedor"}});
    return d;
}

InputPlan dieselPlan()
{
    InputPlan d;
    d.name = "TabSheet10";
    d.caption = "T10_Oleo";
    d.table = "TRL180";
    d.heading = "Planejamento de Óleo Diesel";
    d.firstStep = "1o Passo - Dados de Óleo Diesel e Outras Despesas";
    d.datePicker = "DateTimePicker7";
    d.dateEdit = "DBEdit44";
    d.dateColumn = "DATAPL";
    d.seasonList = "DBLookupComboBox16";
    d.plotList = "DBLookupComboBox17";
    d.cropList = "DBLookupComboBox18";
    d.navigator = "DBNavigator8";
    d.grid = "DBGrid11";
    d.searchTile = "Image27";
    d.searchHint = "Pesquisa Planejamento de Oleo Díesel e Outras Despesas";
    d.searchContext = "TOleo";
    d.backTile = "Image28";
    d.situationList = "DBComboBox5";
    d.ownFields = {
        OwnField("Operação Realizada").control("DBEdit45").column("OPRREA"),
        OwnField("Área Utilizadas").control("DBEdit46").column("AREUTI"),
        OwnField("Consumo em Litros").control("DBEdit49").column("CONLIT"),
        OwnField("Equipamento").control("DBEdit50").column("EQPUTI"),
        OwnField("Custo Total").control("DBEdit47").column("CUSDIE"),
        OwnField("Fornecedor").control("DBEdit48").column("FOROLE"),
    };
    d.gridColumns = columns({{"CODSFR", "Safra"}, {"DATAPL", "Data Aplicação"}, {"CODTAL", "Talhão"},
                             {"DESCUL", "Cultura"}, {"OPRREA", "Operação"}, {"AREUTI", "Área Utilizada"},
                             {"CONLIT", "Consumo LT"}, {"EQPUTI", "Equipamento"}, {"CUSDIE", "Custo Total"},
                             {"SITPLA", "Situação"}, {"FOROLE", "Fornecedor"}});
    return d;
}

PageDescription resultsPage()
{
    // The first date pair, captioned "Data Inicio", binds DATFIN, the column the grid titles "Data
    // Final".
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
    // Built on the first call only; C++ makes that initialization happen once even with several
    // threads.
    static const QList<PageDescription> pages = [] {
        // Ten pages in a fixed order: property, settings, plots, history, plantings, the four
        // input planning pages, then results.
        QList<PageDescription> all = {propertyPage(), settingsPage(), plotsPage(), historyPage(), plantingsPage()};
        for (const InputPlan &plan : {seedPlan(), fertilizerPlan(), pesticidePlan(), dieselPlan()})
            all << inputPlanningPage(plan);
        all << resultsPage();
        return all;
    }();
    return pages;
}

const PageDescription *pageDescription(const QString &name)
{
    // A linear search by name; null for an unknown name, otherwise a pointer into the static list.
    for (const PageDescription &p : pageDescriptions())
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace terral
