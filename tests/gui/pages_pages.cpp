// The ten record pages as built from their descriptions: furniture, bindings, lists, entry.
#include "ui/tile.h"
#include "pages/boundcontrols.h"
#include "pages/datepair.h"
#include "pages/describedpage.h"
#include "pages_fakes.h"
#include "pages/recordgrid.h"
#include "pages/recordnavigator.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace terral;
using pagestest::Fixture;
using store::TableCursor;

namespace {
// The pages of one store, destroyed before it.
struct Pages {
    // The pages are built as children of holder, whose address is taken here; this works because
    // holder is declared before list, so it is already constructed when this initializer runs.
    // Swapping the two fields would hand an unconstructed widget to createRecordPages. Destroying
    // holder deletes the pages with it, and the Pages value is always made after the store is
    // opened, so it goes before the store does.
    explicit Pages(store::Store &db) : list(createRecordPages(db, &holder)) {}
    // Finds a page by a linear scan of the object names. It returns nullptr when no page has that
    // name, and also when the match is not a DescribedPage, because qobject_cast yields null for
    // any other class.
    DescribedPage *page(const QString &name) const
    {
        for (RecordPage *p : list)
            if (p->objectName() == name)
                return qobject_cast<DescribedPage *>(p);
        return nullptr;
    }
    // Shows one page in an active window, as the main window does.
    bool show(QWidget *page)
    {
        // Hides every page except the chosen one, so that focus and key events can only reach that
        // page's controls.
        for (RecordPage *p : list)
            p->setVisible(p == page);
        holder.show();
        // Key clicks and focus changes need an active window, so the holder is made active before
        // the test types into it.
        QApplication::setActiveWindow(&holder);
        // Returns false if the window does not become active within QTest's default wait; callers
        // wrap the call in QVERIFY so that the test stops there.
        return QTest::qWaitForWindowActive(&holder);
    }
    // Parent of every page and, through them, of every control. It must stay declared above list
    // (see the constructor).
    QWidget holder;
    // Holds the pages in the order createRecordPages returns them; tenPagesInOrder relies on this
    // order. The pointers are not owned here.
    QList<RecordPage *> list;
};

// Collects a combo box's item texts in index order. An empty box gives an empty list.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// findChildren searches recursively by default, so labels nested anywhere inside the page are
// collected. Callers only use contains(), so the order does not matter.
QStringList labelTexts(const QWidget *page)
{
    QStringList texts;
    for (const QLabel *l : page->findChildren<QLabel *>())
        texts << l->text();
    return texts;
}
} // namespace

// Each slot ending in _data supplies rows, and QTest runs the slot of the same name without the
// suffix once per row.
class TestRecordPages : public QObject
{
    Q_OBJECT

private slots:
    void tenPagesInOrder();
    void furniture_data();
    void furniture();
    void controlBindings_data();
    void controlBindings();
    void gridTitles_data();
    void gridTitles();
    void tabOrder_data();
    void tabOrder();
    void pageEntry_data();
    void pageEntry();
    void pickWritesItsColumnOnly_data();
    void pickWritesItsColumnOnly();
    void newAndDeletedRecordsShowToday();
    void requiredColumnTakesFocus_data();
    void requiredColumnTakesFocus();
    void situationLists_data();
    void situationLists();
    void pesticideTreatmentLookup();
    void stateListTurnsTypingToCapitals();
    void cropAddedInSettingsIsOffered();
};

// Checks the whole set of pages at once: their order, window titles, fixed size and parent.
void TestRecordPages::tenPagesInOrder()
{
    Fixture f;
    Pages pages(f.open());
    QStringList names, captions;
    for (RecordPage *p : pages.list) {
        names << p->objectName();
        captions << p->windowTitle();
        // Every page has this size straight after creation, even though the holder is never shown
        // in this test.
        QCOMPARE(p->size(), QSize(744, 544));
        QCOMPARE(p->parentWidget(), &pages.holder);
    }
    // The extra parentheses keep the commas of the braced list from being read as separate
    // arguments of the QCOMPARE macro.
    QCOMPARE(names, (QStringList{"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7",
                                 "TabSheet8", "TabSheet9", "TabSheet10", "TabSheet11"}));
    QCOMPARE(captions, (QStringList{"T02_Propriedade", "T03_Configurações", "T04_Talhoes", "T05_Hist_talhao",
                                    "T06_Lavoura", "T07_Sementes", "T08_Fertilizante", "T09_Defensivo", "T10_Oleo",
                                    "T11_Resultado"}));
}

// An empty searchTile means the page has no search tile; hint and context are then empty and never
// read.
void TestRecordPages::furniture_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("backTile");
    QTest::addColumn<QString>("searchTile");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("context");
    // The property and settings pages have a back tile only, so each of their last three fields is
    // an empty string.
    QTest::newRow("property") << "TabSheet2"
                              << QStringList{"Cadastro de Propriedade", "1o Passo - Dados Gerais da Propriedade",
                                             "2o Passo - Dados de  Segurança e Acesso ao Sistema"}
                              << "Image12" << "" << "" << "";
    QTest::newRow("settings") << "TabSheet3"
                              << QStringList{"Configurações Gerais",
                                             "1o Passo - Cadastre ou Altere dados gerais do Planejamento"}
                              << "Image13" << "" << "" << "";
    QTest::newRow("plots") << "TabSheet4" << QStringList{"Cadastro de Talhões", "1o Passo - Dados dos Talhões"}
                           << "Image14" << "Image17" << "Pesquisar Talhões" << "TTalhoes";
    QTest::newRow("history") << "TabSheet5" << QStringList{"Ocorrências nos Talhões", "1o Passo - Dados dos Talhões"}
                             << "Image15" << "Image16" << "Pesquisa de Histórico de Talhões" << "THistorico";
    QTest::newRow("plantings") << "TabSheet6" << QStringList{"Cadastro de Lavoura", "1o Passo - Dados da Lavoura"}
                               << "Image19" << "Image18" << "Pesquisa Registro de Lavouras" << "TLavoura";
    QTest::newRow("seeds") << "TabSheet7" << QStringList{"Planejamento de Sementes", "1o Passo - Dados da Sementes"}
                           << "Image21" << "Image20" << "Pesquisa Planejamento de Sementes" << "TSemente";
    QTest::newRow("fertilisers") << "TabSheet8"
                                 << QStringList{"Planejamento de Fertilizantes", "1o Passo - Dados dos Fertilizantes"}
                                 << "Image23" << "Image22" << "Pesquisa Planejamento de Fertilizantes"
                                 << "TFertilizante";
    QTest::newRow("pesticides") << "TabSheet9"
                                << QStringList{"Planejamento de Defensivos", "1o Passo - Dados dos Defensivos"}
                                << "Image26" << "Image25" << "Pesquisa Planejamento de Defensivos" << "TDefensivo";
    QTest::newRow("diesel") << "TabSheet10"
                            << QStringList{"Planejamento de Óleo Diesel",
                                           "1o Passo - Dados de Óleo Diesel e Outras Despesas"}
                            << "Image28" << "Image27" << "Pesquisa Planejamento de Oleo Díesel e Outras Despesas"
                            << "TOleo";
    QTest::newRow("results") << "TabSheet11"
                             << QStringList{"Resultado da Lavoura", "1o Passo - Dados do Resultado da Lavoura"}
                             << "Image30" << "Image29" << "Pesquisa de Resultados da Lavoura" << "TResultado";
}

// Checks the fixed captions of a page and the signals its tiles emit.
void TestRecordPages::furniture()
{
    QFETCH(QString, page);
    QFETCH(QStringList, captions);
    QFETCH(QString, backTile);
    QFETCH(QString, searchTile);
    QFETCH(QString, hint);
    QFETCH(QString, context);
    Fixture f;
    Pages pages(f.open());
    DescribedPage *p = pages.page(page);
    QVERIFY(p);
    const QStringList texts = labelTexts(p);
    // Besides its own captions, every page must show the program title and the back caption.
    // QVERIFY2 prints the missing text when the check fails.
    for (const QString &c : captions + QStringList{"TERRAL - Planejamento de Safra", "Voltar"})
        QVERIFY2(texts.contains(c), qPrintable(c));
    // Only pages with a grid below their fields carry the second step caption of the grid.
    QCOMPARE(texts.contains(QStringLiteral("2o Passo - Manutenção de Registros")), !searchTile.isEmpty());

    // The spies are attached before any click, so every emission from here on is counted.
    QSignalSpy back(p, &RecordPage::backRequested);
    QSignalSpy search(p, &RecordPage::searchRequested);
    // Looks up the tile by object name and class, so a widget of another class with the same name
    // gives null.
    auto *backButton = p->findChild<terral::Tile *>(backTile);
    QVERIFY(backButton);
    QCOMPARE(backButton->toolTip(), QStringLiteral("Volta ao Fluxo do Processo"));
    // A single click must emit backRequested exactly once.
    backButton->click();
    QCOMPARE(back.size(), 1);

    auto *searchButton = p->findChild<terral::Tile *>(searchTile);
    // The tile exists exactly when the row names one. Pages without a search tile skip the checks
    // that follow.
    QCOMPARE(searchButton != nullptr, !searchTile.isEmpty());
    if (searchButton) {
        QCOMPARE(searchButton->toolTip(), hint);
        searchButton->click();
        QCOMPARE(search.size(), 1);
        // search.first() is the argument list of the first emission, and its first argument is the
        // context string, for example "TTalhoes" for TabSheet4.
        QCOMPARE(search.first().first().toString(), context);
    }
}

// Each row names a control, the class it must be, and the table and column it is bound to. The
// expected column is compared as given and is not derived from the control's object name.
void TestRecordPages::controlBindings_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // hidden marks controls that must be invisible on the page and take no focus.
    QTest::addColumn<bool>("hidden");
    QTest::newRow("tax number") << "TabSheet2" << "DBEdit_EMP001_CNPJCPF" << "terral::BoundEdit" << "EMP001" << "CNPCPF" << false;
    QTest::newRow("phone") << "TabSheet2" << "DBEdit_EMP001_FOMEMP" << "terral::BoundEdit" << "EMP001" << "FONEMP" << false;
    QTest::newRow("state list") << "TabSheet2" << "DBComboBox1" << "terral::FixedItemList" << "EMP001" << "SIGUFS" << false;
    QTest::newRow("password, shown as typed") << "TabSheet2" << "DBEdit12" << "terral::BoundEdit" << "EMP001" << "SENUSU" << false;
    QTest::newRow("plot picture path") << "TabSheet4" << "DBEdit13" << "terral::BoundEdit" << "TRL080" << "LIKTAL" << true;
    QTest::newRow("plot area") << "TabSheet4" << "DBEdit10" << "terral::BoundEdit" << "TRL080" << "ARETAL" << false;
    QTest::newRow("occurrence type") << "TabSheet5" << "DBLookupComboBox1" << "terral::LookupList" << "TRL085" << "OCOTAL" << false;
    QTest::newRow("occurrence text") << "TabSheet5" << "DBMemo1" << "terral::BoundMemo" << "TRL085" << "DESHIS" << false;
    QTest::newRow("occurrence date") << "TabSheet5" << "DBEdit_DATCON" << "terral::BoundEdit" << "TRL085" << "DATHIS" << true;
    QTest::newRow("planting season") << "TabSheet6" << "DBLookupComboBox5" << "terral::LookupList" << "TRL140" << "CODSFR" << false;
    QTest::newRow("planting start") << "TabSheet6" << "DBEdit14" << "terral::BoundEdit" << "TRL140" << "DATINI" << true;
    QTest::newRow("seed weight") << "TabSheet7" << "DBEdit22" << "terral::BoundEdit" << "TRL150" << "PESSEM" << false;
    QTest::newRow("fertiliser doses") << "TabSheet8" << "DBEdit31" << "terral::BoundEdit" << "TRL160" << "DOSAPL" << false;
    QTest::newRow("pesticide cost in CUSFER") << "TabSheet9" << "DBEdit39" << "terral::BoundEdit" << "TRL170" << "CUSFER" << false;
    QTest::newRow("pesticide area") << "TabSheet9" << "DBEdit36" << "terral::BoundEdit" << "TRL170" << "AREUTI" << false;
    QTest::newRow("diesel litres") << "TabSheet10" << "DBEdit49" << "terral::BoundEdit" << "TRL180" << "CONLIT" << false;
    QTest::newRow("result start writes DATFIN") << "TabSheet11" << "DBEdit51" << "terral::BoundEdit" << "TRL200" << "DATFIN" << true;
    QTest::newRow("result losses") << "TabSheet11" << "DBEdit55" << "terral::BoundEdit" << "TRL200" << "PERPER" << false;
}

// Checks a single control's class, binding, visibility and focus policy against the row.
void TestRecordPages::controlBindings()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, hidden);
    Fixture f;
    Pages pages(f.open());
    DescribedPage *p = pages.page(page);
    auto *w = p->findChild<QWidget *>(control);
    QVERIFY(w);
    // metaObject()->className() gives the namespaced class name, which is why the rows spell it as
    // "terral::BoundEdit".
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    // The binding is reached through dynamic_cast; null means the widget does not implement
    // BoundControl.
    auto *bound = dynamic_cast<BoundControl *>(w);
    QVERIFY(bound);
    QCOMPARE(bound->tableCursor().name(), table);
    QCOMPARE(bound->columnName(), column);
    // isVisibleTo(p) judges visibility relative to the page, so the check holds even though no
    // window is shown here.
    QCOMPARE(w->isVisibleTo(p), !hidden);
    // Hidden controls have Qt::NoFocus; every shown control has some other focus policy.
    QCOMPARE(w->focusPolicy() == Qt::NoFocus, hidden);
}

// Titles are listed in the order of the grid model's sections. The history row has only three
// titles, so the occurrence text column is not among its sections.
void TestRecordPages::gridTitles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("occurrence types") << "TabSheet3" << "DBGrid7" << "TRL084" << QStringList{"Ocorrencias Talhões"};
    QTest::newRow("treatments") << "TabSheet3" << "DBGrid2" << "TRL095" << QStringList{"Tratamento Defensivo"};
    QTest::newRow("seasons") << "TabSheet3" << "DBGrid3" << "TRL100" << QStringList{"Safra"};
    QTest::newRow("plots") << "TabSheet4" << "DBGrid4" << "TRL080"
                           << QStringList{"Talhão", "Localização", "Latitude", "Longitude", "Área"};
    QTest::newRow("history, no description") << "TabSheet5" << "DBGrid5" << "TRL085"
                                             << QStringList{"Talhão", "Data", "Ocorrencia"};
    QTest::newRow("plantings") << "TabSheet6" << "DBGrid6" << "TRL140"
                               << QStringList{"Safra", "Data Inicio", "Talhão", "Cultura", "Data Colheita",
                                              "Est.Sacas", "Preç.Sacas"};
    QTest::newRow("pesticides") << "TabSheet9" << "DBGrid10" << "TRL170"
                                << QStringList{"Safra", "Data da Aplicação", "Talhão", "Cultura", "Tratamento",
                                               "Defensivo", "Área Utilizada", "Nr Aplicações", "Doses", "NR Dias",
                                               "Custo", "Situação", "Agronomo", "Fornecedor"};
    QTest::newRow("diesel") << "TabSheet10" << "DBGrid11" << "TRL180"
                            << QStringList{"Safra", "Data Aplicação", "Talhão", "Cultura", "Operação",
                                           "Área Utilizada", "Consumo LT", "Equipamento", "Custo Total", "Situação",
                                           "Fornecedor"};
    QTest::newRow("results") << "TabSheet11" << "DBGrid12" << "TRL200"
                             << QStringList{"Safra", "Data Final", "Talhão", "Cultura", "Data Colheita", "Qtd. Sacas",
                                            "Preço Saca", "Comprador", "% Perdas"};
}

// Checks which table a grid is bound to and reads its column titles.
void TestRecordPages::gridTitles()
{
    QFETCH(QString, page);
    QFETCH(QString, grid);
    QFETCH(QString, table);
    QFETCH(QStringList, titles);
    Fixture f;
    Pages pages(f.open());
    auto *g = pages.page(page)->findChild<RecordGrid *>(grid);
    QVERIFY(g);
    // The grid's cursor name must be the expected table, for example TRL080 for DBGrid4.
    QCOMPARE(g->cursor().name(), table);
    QStringList actual;
    // Reads the horizontal header text of every model section, left to right, to compare as a
    // whole list.
    for (int s = 0; s < g->model()->columnCount(); ++s)
        actual << g->model()->headerData(s, Qt::Horizontal).toString();
    QCOMPARE(actual, titles);
}

// Each list is an ordered subsequence of the page's focus chain; controls not named in it are
// ignored. In the "grid first" rows the grid comes before the fields in focus order.
void TestRecordPages::tabOrder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("property") << "TabSheet2"
                              << QStringList{"DBEdit_EMP001_CNPJCPF", "DBEdit_EMP001_NOMEMP", "DBEdit3", "DBEdit9",
                                             "DBEdit4", "DBEdit_EMP001_CIDEND", "DBComboBox1", "DBEdit5",
                                             "DBEdit_EMP001_FOMEMP", "DBEdit6", "DBEdit11", "DBEdit12", "nbEdit",
                                             "nbRefresh"};
    QTest::newRow("settings") << "TabSheet3" << QStringList{"DBGrid7", "DBGrid1", "DBGrid2", "DBGrid3"};
    QTest::newRow("plots") << "TabSheet4"
                           << QStringList{"DBEdit1", "DBEdit2", "DBEdit7", "DBEdit8", "DBEdit10", "DBGrid4", "nbFirst"};
    QTest::newRow("history: grid first") << "TabSheet5"
                                         << QStringList{"DBGrid5", "nbFirst", "nbRefresh", "DBLookupComboBox3",
                                                        "DateTimePicker1", "DBLookupComboBox1", "DBMemo1"};
    QTest::newRow("seeds: grid first") << "TabSheet7"
                                       << QStringList{"DBGrid8", "nbRefresh", "DBLookupComboBox6", "DBLookupComboBox7",
                                                      "DateTimePicker4", "DBLookupComboBox8", "DBEdit19", "DBEdit26",
                                                      "DBComboBox2"};
    QTest::newRow("pesticides") << "TabSheet9"
                                << QStringList{"DBLookupComboBox12", "DBLookupComboBox13", "DateTimePicker6",
                                               "DBLookupComboBox14", "DBLookupComboBox15", "DBEdit37", "DBEdit36",
                                               "DBEdit38", "DBEdit42", "DBEdit43", "DBEdit39", "DBEdit40", "DBEdit41",
                                               "DBComboBox4", "DBGrid10", "nbFirst"};
    QTest::newRow("results") << "TabSheet11"
                             << QStringList{"DBLookupComboBox19", "DBLookupComboBox20", "DateTimePicker8",
                                            "DBLookupComboBox21", "DateTimePicker9", "DBEdit53", "DBEdit54", "DBEdit55",
                                            "DBEdit56", "DBGrid12", "nbFirst"};
}

// Checks the relative order in which the named controls appear in the focus chain.
void TestRecordPages::tabOrder()
{
    QFETCH(QString, page);
    QFETCH(QStringList, order);
    Fixture f;
    Pages pages(f.open());
    DescribedPage *p = pages.page(page);
    // Walk the page's focus chain and note the named controls in the order met.
    QWidget *start = p->findChild<QWidget *>(order.first());
    QVERIFY(start);
    QStringList met;
    QWidget *w = start;
    // Follows nextInFocusChain until it comes back to start, or returns null. Each name is
    // recorded once, at its first meeting. For example, a chain A, X, B, A gives met = [A, B] for
    // order [A, B]. A named control that is never reached leaves met short, and the comparison
    // fails.
    do {
        if (order.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != start);
    QCOMPARE(met, order);
}

// insert is SQL run before the store opens, or empty for none; pickers gives the expected picker
// dates in order.
void TestRecordPages::pageEntry_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("insert");
    // picker=date (yyyy-MM-dd) or picker=today, after entry
    QTest::addColumn<QStringList>("pickers");
    // The property page has no date pairs, so the expected list is empty.
    QTest::newRow("property: nothing to set") << "TabSheet2" << "" << QStringList();
    QTest::newRow("plots: nothing to set") << "TabSheet4" << "INSERT INTO TRL080 (CODTAL) VALUES ('T1')" << QStringList();
    // With no rows at all, every picker shows today.
    QTest::newRow("history, empty table") << "TabSheet5" << "" << QStringList{"DateTimePicker1=today"};
    QTest::newRow("history, stored date") << "TabSheet5" << "INSERT INTO TRL085 (DATHIS) VALUES ('2024-02-10')"
                                          << QStringList{"DateTimePicker1=2024-02-10"};
    QTest::newRow("plantings, empty table") << "TabSheet6" << ""
                                            << QStringList{"DateTimePicker2=today", "DateTimePicker3=today"};
    // Only the start date is stored, so the harvest picker falls back to today.
    QTest::newRow("plantings, start date only") << "TabSheet6" << "INSERT INTO TRL140 (DATINI) VALUES ('2024-09-01')"
                                                << QStringList{"DateTimePicker2=2024-09-01", "DateTimePicker3=today"};
    QTest::newRow("seeds, empty table") << "TabSheet7" << "" << QStringList{"DateTimePicker4=today"};
    QTest::newRow("fertilisers, record without date") << "TabSheet8" << "INSERT INTO TRL160 (CODSFR) VALUES ('S')"
                                                      << QStringList{"DateTimePicker5=today"};
    QTest::newRow("fertilisers, stored date") << "TabSheet8" << "INSERT INTO TRL160 (DATAPL) VALUES ('2024-10-05')"
                                              << QStringList{"DateTimePicker5=2024-10-05"};
    QTest::newRow("pesticides, empty table") << "TabSheet9" << "" << QStringList{"DateTimePicker6=today"};
    QTest::newRow("diesel, stored date") << "TabSheet10" << "INSERT INTO TRL180 (DATAPL) VALUES ('2023-12-31')"
                                         << QStringList{"DateTimePicker7=2023-12-31"};
    QTest::newRow("results, neither date") << "TabSheet11" << "INSERT INTO TRL200 (CODSFR) VALUES ('S')"
                                           << QStringList{"DateTimePicker8=today", "DateTimePicker9=today"};
    // DATFIN is empty, so the start picker shows today while the harvest picker shows the stored
    // date.
    QTest::newRow("results, harvest date only") << "TabSheet11" << "INSERT INTO TRL200 (DATCOL) VALUES ('2025-03-20')"
                                                << QStringList{"DateTimePicker8=today", "DateTimePicker9=2025-03-20"};
    QTest::newRow("results, both dates")
        << "TabSheet11" << "INSERT INTO TRL200 (DATFIN, DATCOL) VALUES ('2025-01-02', '2025-03-20')"
        << QStringList{"DateTimePicker8=2025-01-02", "DateTimePicker9=2025-03-20"};
}

// Checks the dates shown after entering a page from the menu, and that entering changes no data.
void TestRecordPages::pageEntry()
{
    QFETCH(QString, page);
    QFETCH(QString, insert);
    QFETCH(QStringList, pickers);
    Fixture f;
    // The row is written to the database file before f.open(), so the store sees it as soon as it
    // opens.
    if (!insert.isEmpty())
        f.folder.exec(insert);
    Pages pages(f.open());
    DescribedPage *p = pages.page(page);
    // The row count and every date column are taken before entry so that they can be compared
    // afterwards.
    const int rows = p->cursor()->rowCount();
    QStringList columnsBefore;
    for (DatePair *pair : p->datePairs())
        columnsBefore << p->cursor()->text(pair->columnName());

    p->enterFromMenu();

    QStringList shown;
    QStringList columnsAfter;
    for (DatePair *pair : p->datePairs()) {
        const QDate d = pair->picker()->date();
        // A date equal to the fixture clock's date is written as "today" and any other as ISO
        // text, so the expected lists stay the same whatever date the clock holds.
        shown << pair->picker()->objectName() + QLatin1Char('=')
                     + (d == f.clock->date ? QStringLiteral("today") : d.toString(Qt::ISODate));
        columnsAfter << p->cursor()->text(pair->columnName());
    }
    QCOMPARE(shown, pickers);
    // Entry sets pickers only: no record is moved, started or changed.
    QCOMPARE(columnsAfter, columnsBefore);
    QCOMPARE(p->cursor()->state(), TableCursor::Browse);
    QCOMPARE(p->cursor()->rowCount(), rows);
    QVERIFY(f.messages->errors.isEmpty());
}

// title is used to find the grid section that shows the picker's column.
void TestRecordPages::pickWritesItsColumnOnly_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("title"); // the grid's title for the column
    QTest::newRow("occurrence date") << "TabSheet5" << "DateTimePicker1" << "DATHIS" << "Data";
    QTest::newRow("planting start") << "TabSheet6" << "DateTimePicker2" << "DATINI" << "Data Inicio";
    QTest::newRow("planting harvest only") << "TabSheet6" << "DateTimePicker3" << "DATCOL" << "Data Colheita";
    QTest::newRow("seed start") << "TabSheet7" << "DateTimePicker4" << "DATINI" << "Data Inicio";
    QTest::newRow("fertiliser application") << "TabSheet8" << "DateTimePicker5" << "DATAPL" << "Data Aplicação";
    QTest::newRow("pesticide application") << "TabSheet9" << "DateTimePicker6" << "DATAPL" << "Data da Aplicação";
    QTest::newRow("diesel application") << "TabSheet10" << "DateTimePicker7" << "DATAPL" << "Data Aplicação";
    // The start picker on the results page writes DATFIN, as the row name states.
    QTest::newRow("result start writes DATFIN") << "TabSheet11" << "DateTimePicker8" << "DATFIN" << "Data Final";
    QTest::newRow("result harvest") << "TabSheet11" << "DateTimePicker9" << "DATCOL" << "Data Colheita";
}

// Checks that picking a date writes only that picker's column, and that the grid shows the result.
void TestRecordPages::pickWritesItsColumnOnly()
{
    QFETCH(QString, page);
    QFETCH(QString, picker);
    QFETCH(QString, column);
    QFETCH(QString, title);
    Fixture f;
    Pages pages(f.open());
    DescribedPage *p = pages.page(page);
    // Entry first, so every picker starts at the clock's date before one of them is changed.
    p->enterFromMenu();
    auto *chosen = p->findChild<DatePicker *>(picker);
    QVERIFY(chosen);

    // On the empty table, setting the date starts a new record, as the checks below show.
    chosen->setDate(QDate(2024, 8, 15)); // as the calendar sets it

    // The empty table has a new record holding that date; any other date of the page stays empty.
    TableCursor &t = *p->cursor();
    QCOMPARE(t.state(), TableCursor::Insert);
    QCOMPARE(t.rowCount(), 1);
    for (DatePair *pair : p->datePairs()) {
        const bool picked = pair->picker() == chosen;
        // The stored text is in day/month/year form, "15/08/2024"; every other date column of the
        // record stays empty, and its picker keeps showing the clock date.
        QCOMPARE(t.text(pair->columnName()), picked ? QStringLiteral("15/08/2024") : QString());
        QCOMPARE(pair->picker()->date(), picked ? QDate(2024, 8, 15) : f.clock->date);
    }
    // Takes the first RecordGrid found under the page; each of these pages is expected to have one
    // grid.
    auto *grid = p->findChild<RecordGrid *>();
    int section = 0;
    // Linear search for the section whose header equals title. If none matches, section ends at
    // columnCount and the checks below fail.
    while (section < grid->model()->columnCount() && grid->model()->headerData(section, Qt::Horizontal) != title)
        ++section;
    // Confirms that the section found shows the same cursor column the picker wrote.
    QCOMPARE(grid->recordModel()->cursorColumn(section), t.columnIndex(column));
    // The new record is row 0 of the grid, since the table was empty.
    QCOMPARE(grid->model()->index(0, section).data().toString(), QStringLiteral("15/08/2024"));
    QVERIFY(f.messages->errors.isEmpty());
}

// Checks that the pickers show today for a new record and after the last row is deleted, without
// writing dates.
void TestRecordPages::newAndDeletedRecordsShowToday()
{
    Fixture f;
    // One planting with both dates, so entry shows stored values rather than today.
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, DATINI, DATCOL) VALUES ('S', '2024-03-01', '2024-09-20')"));
    store::Store &db = f.open();
    Pages pages(db);
    DescribedPage *p = pages.page(QStringLiteral("TabSheet6"));
    auto *nav = p->findChild<RecordNavigator *>(QStringLiteral("DBNavigator4"));
    TableCursor &plantings = *p->cursor();
    // Maps each picker date to "today" or ISO text, in the order of the date pairs.
    const auto shown = [&] {
        QStringList dates;
        for (DatePair *pair : p->datePairs())
            dates << (pair->picker()->date() == f.clock->date ? QStringLiteral("today")
                                                                : pair->picker()->date().toString(Qt::ISODate));
        return dates;
    };
    p->enterFromMenu();
    QCOMPARE(shown(), (QStringList{"2024-03-01", "2024-09-20"}));

    // A new record shows today in both pickers; posted at once, it is saved without dates.
    nav->click(RecordNavigator::Insert);
    QCOMPARE(shown(), (QStringList{"today", "today"}));
    // Posting right away stores the new row with both dates empty: showing today writes nothing.
    nav->click(RecordNavigator::Post);
    QCOMPARE(plantings.state(), TableCursor::Browse);
    QCOMPARE(f.stored(QStringLiteral("TRL140"), 1, QStringLiteral("DATINI")), QString());
    QCOMPARE(f.stored(QStringLiteral("TRL140"), 1, QStringLiteral("DATCOL")), QString());

    // Deleting it shows the dated planting again; deleting the only row left shows today.
    nav->click(RecordNavigator::Delete);
    QCOMPARE(shown(), (QStringList{"2024-03-01", "2024-09-20"}));
    // Deleting the last row leaves the table empty, and the pickers return to today.
    nav->click(RecordNavigator::Delete);
    QCOMPARE(plantings.rowCount(), 0);
    QCOMPARE(shown(), (QStringList{"today", "today"}));
    // Two deletes, so two confirmations are recorded.
    QCOMPARE(f.messages->confirms.size(), 2);
    QVERIFY(f.messages->errors.isEmpty());
}

// button is an object name: nbPost is the navigator's post button, Image19 the plantings page's
// back tile and Image18 its search tile.
void TestRecordPages::requiredColumnTakesFocus_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("button"); // what posts: the navigator's post button, or leaving by a tile
    QTest::newRow("lookup list") << "CODSFR" << "DBLookupComboBox5" << "nbPost";
    // For a date column, focus goes to the picker of its pair.
    QTest::newRow("date pair: the picker") << "DATCOL" << "DateTimePicker3" << "nbPost";
    QTest::newRow("bound edit") << "ESTSAC" << "DBEdit16" << "nbPost";
    QTest::newRow("lookup list, back tile") << "CODSFR" << "DBLookupComboBox5" << "Image19";
    QTest::newRow("date pair, back tile") << "DATCOL" << "DateTimePicker3" << "Image19";
    QTest::newRow("bound edit, search tile") << "ESTSAC" << "DBEdit16" << "Image18";
}

// Checks that a refused post puts focus on the control of the required column and keeps the person
// on the page.
void TestRecordPages::requiredColumnTakesFocus()
{
    QFETCH(QString, column);
    QFETCH(QString, control);
    QFETCH(QString, button);
    Fixture f;
    // A database file that marks one planting column required.
    QStringList columns{"CODSFR VARCHAR(20)", "DATINI DATE",  "CODTAL VARCHAR(20)", "DESCUL VARCHAR(30)",
                        "DATCOL DATE",        "ESTSAC REAL", "PERSAC REAL"};
    // Adds NOT NULL to the definition whose text starts with the column name. This is a prefix
    // match, which works because no column name here is a prefix of another.
    for (QString &c : columns)
        if (c.startsWith(column))
            c += QStringLiteral(" NOT NULL");
    // The table is dropped and recreated before the store opens, so the store reads the new
    // constraint.
    f.folder.exec(QStringLiteral("DROP TABLE TRL140; CREATE TABLE TRL140 (%1)").arg(columns.join(QStringLiteral(", "))));
    store::Store &db = f.open();
    Pages pages(db);
    DescribedPage *p = pages.page(QStringLiteral("TabSheet6"));
    // The page must be shown in an active window for typing and focus checks.
    QVERIFY(pages.show(p));
    auto *price = p->findChild<QLineEdit *>(QStringLiteral("DBEdit17"));
    price->setFocus();
    // Typing into the empty table starts an insert; the value lands in PERSAC, as checked at the
    // end.
    QTest::keyClicks(price, QStringLiteral("120"));

    QSignalSpy back(p, &RecordPage::backRequested);
    QSignalSpy search(p, &RecordPage::searchRequested);

    auto *post = p->findChild<QAbstractButton *>(button);
    QVERIFY(post);
    // A real mouse click, so the button receives the same events as when a person clicks it.
    QTest::mouseClick(post, Qt::LeftButton);

    // Exactly one error, naming the column, for example "Field 'ESTSAC' must have a value".
    QCOMPARE(f.messages->errors, QStringList{QStringLiteral("Field '%1' must have a value").arg(column)});
    QCOMPARE(QApplication::focusWidget(), p->findChild<QWidget *>(control));
    // The page is not left: the refusal is the person's to correct here.
    QCOMPARE(back.size() + search.size(), 0);
    // The record stays in insert with the typed value kept, so nothing entered is lost.
    QCOMPARE(p->cursor()->state(), TableCursor::Insert);
    QCOMPARE(p->cursor()->text(QStringLiteral("PERSAC")), QStringLiteral("120"));
}

// fourth is the only item that differs between the situation lists.
void TestRecordPages::situationLists_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("fourth");
    QTest::newRow("seeds") << "TabSheet7" << "DBComboBox2" << "Plantado";
    QTest::newRow("fertilisers") << "TabSheet8" << "DBComboBox3" << "Aplicado";
    QTest::newRow("pesticides") << "TabSheet9" << "DBComboBox4" << "Aplicado";
    QTest::newRow("diesel") << "TabSheet10" << "DBComboBox5" << "Utilizado";
}

// Checks the fixed items of each situation list and that it accepts typing.
void TestRecordPages::situationLists()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, fourth);
    Fixture f;
    Pages pages(f.open());
    auto *list = pages.page(page)->findChild<FixedItemList *>(control);
    QVERIFY(list);
    // All four lists write the same column name, SITPLA, on their own tables.
    QCOMPARE(list->columnName(), QStringLiteral("SITPLA"));
    QCOMPARE(itemsOf(list), (QStringList{"Planejado", "Solicitado", "Recebido", fourth, "Cancelado"}));
    // Editable, so text outside the five items can also be typed.
    QVERIFY(list->isEditable());
}

// Checks the treatment lookup on the pesticides page: its items, the value it shows and how it
// handles a value not among them.
void TestRecordPages::pesticideTreatmentLookup()
{
    Fixture f;
    // Three treatments, which become the list's items in row order.
    f.folder.exec(QStringLiteral("INSERT INTO TRL095 (TRADEF) VALUES ('Fungicida'), ('Herbicida'), ('Inseticida')"));
    // The second record names a treatment that is not in the list table.
    f.folder.exec(QStringLiteral("INSERT INTO TRL170 (CODSFR, TRADEF) VALUES ('S', 'Herbicida'), ('S', 'Acaricida')"));
    store::Store &db = f.open();
    Pages pages(db);
    auto *list = pages.page(QStringLiteral("TabSheet9"))->findChild<LookupList *>(QStringLiteral("DBLookupComboBox15"));
    QVERIFY(list);

    QCOMPARE(itemsOf(list), (QStringList{"Fungicida", "Herbicida", "Inseticida"}));
    QCOMPARE(list->currentText(), QStringLiteral("Herbicida"));
    // Showing "Herbicida" moves the treatment table to its row, index 1.
    QCOMPARE(db.table(QStringLiteral("TRL095")).currentRow(), 1);

    // The next record's value has no item, so the list shows nothing, while the column keeps its
    // stored text untouched.
    db.table(QStringLiteral("TRL170")).next();
    QCOMPARE(list->currentText(), QString());
    QCOMPARE(db.table(QStringLiteral("TRL170")).text(QStringLiteral("TRADEF")), QStringLiteral("Acaricida"));
}

// Checks that lower-case typing in the state list becomes capitals and is stored that way.
void TestRecordPages::stateListTurnsTypingToCapitals()
{
    Fixture f;
    // No rows are seeded, so typing into the empty table starts an insert.
    store::Store &db = f.open();
    Pages pages(db);
    DescribedPage *p = pages.page(QStringLiteral("TabSheet2"));
    QVERIFY(pages.show(p));
    auto *state = p->findChild<FixedItemList *>(QStringLiteral("DBComboBox1"));
    state->setFocus();

    // Typing "sp" shows "SP", and that is the value later stored.
    QTest::keyClicks(state, QStringLiteral("sp"));
    QCOMPARE(state->currentText(), QStringLiteral("SP"));
    QCOMPARE(db.table(QStringLiteral("EMP001")).state(), TableCursor::Insert);
    // The navigator's post button writes the record as row 0.
    p->findChild<QToolButton *>(QStringLiteral("nbPost"))->click();

    QCOMPARE(f.stored(QStringLiteral("EMP001"), 0, QStringLiteral("SIGUFS")), QStringLiteral("SP"));
    QVERIFY(f.messages->errors.isEmpty());
}

// Checks that a crop added in the settings grid at once appears in the crop lookups of other
// pages.
void TestRecordPages::cropAddedInSettingsIsOffered()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Milho'), ('Soja')"));
    store::Store &db = f.open();
    Pages pages(db);
    DescribedPage *settings = pages.page(QStringLiteral("TabSheet3"));
    QVERIFY(pages.show(settings));
    auto *crops = settings->findChild<RecordGrid *>(QStringLiteral("DBGrid1"));
    crops->setFocus();
    // The crop table is moved to its last row so that Down in the grid goes past the end.
    db.table(QStringLiteral("TRL090")).last();

    // Down from the last row starts a new row; the first typed key opens the cell editor holding
    // that letter, and the rest is typed into the editor.
    QTest::keyClick(crops, Qt::Key_Down);
    QTest::keyClick(crops, 'A');
    QVERIFY(crops->cellEditor());
    QTest::keyClicks(crops->cellEditor(), QStringLiteral("veia"));
    // Leaving the row with Up saves it, as the stored row 2 reading "Aveia" shows.
    QTest::keyClick(crops, Qt::Key_Up);

    QCOMPARE(f.stored(QStringLiteral("TRL090"), 2, QStringLiteral("DESCUL")), QStringLiteral("Aveia"));
    // holder.findChild searches every page, so lists on three different pages are checked; each
    // must list the crops in table order, the new one last.
    for (const char *name : {"DBLookupComboBox4", "DBLookupComboBox8", "DBLookupComboBox21"}) {
        auto *list = pages.holder.findChild<LookupList *>(QLatin1String(name));
        QVERIFY(list);
        QCOMPARE(itemsOf(list), (QStringList{"Milho", "Soja", "Aveia"}));
    }
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecordPages)
#include "pages_pages.moc"
