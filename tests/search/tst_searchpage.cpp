/*
 * Exercises the search page through its widgets, found by object name, with simulated clicks and
 * keys. For each test function, init seeds a fresh work folder and start opens a store, builds the
 * page on it, shows it and enters a context. Each check then reads the grid's model, the store's
 * search query and table cursors, the fake messages and opener, and the bytes the exports wrote.
 * Exports run off the window's thread, so checks wait for isExporting to turn false before reading
 * files. HeldAtFirstWrite pauses an export at its first write or open, so a test can act while the
 * export is still under way.
 */
#include "core/messages.h"
#include "ui/tile.h"
#include "../documents/failingdocuments.h"
#include "fakes.h"
#include "fixture.h"
#include "search/resultmodel.h"
#include "search/searchpage.h"
#include "search/searchrun.h"
#include "core/services.h"
#include "store/store.h"
#include "search/searchexport.h"
#include <QAbstractItemModelTester>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace terral;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

namespace {

// Documents whose first write (or opening) is held until the test lets it go: the export is then
// on its way, some rows composed (or none read yet), nothing committed. Notes whether any was made
// on the window's thread.
class HeldAtFirstWrite : public testsupport::DocumentStorageWrapper
{
public:
    // Picks which operation of the created document files is held: the first write, or the first
    // open.
    enum Step { Write, Open };
    // Holding the first write is the default; resultChangedAsTheExportBegins asks for Open, so it
    // can act before any row is read.
    explicit HeldAtFirstWrite(Step step = Write) : m_step(step) {}
    // Releasing on destruction lets a worker still blocked in hold() go on even when a failed
    // check returned early from the test's block. The m_released flag keeps this call from adding
    // a second permit after an explicit release.
    ~HeldAtFirstWrite() override { release(); }
    // Every document the export creates is wrapped in a File that forwards to the real disk file.
    // The thread check records a creation on the GUI thread; cancelKeepsTheEarlierFile requires
    // that this never happens.
    std::unique_ptr<DocumentFile> create(const QString &fileName) override
    {
        if (QThread::currentThread() == qApp->thread())
            madeOnWindowThread = true;
        return std::make_unique<File>(*this, diskFile(fileName));
    }
    // True once some File has reached hold(). After 60000 ms it gives up and returns false, so a
    // stalled export fails the check instead of blocking the run.
    bool waitUntilHeld() { return m_held.tryAcquire(1, 60000); }
    // Only the first call adds the single permit to m_go; a later call, such as the destructor's
    // after an explicit release, does nothing.
    void release()
    {
        if (!m_released.exchange(true))
            m_go.release();
    }
    // Atomic because the worker thread sets it and the test thread reads it.
    std::atomic<bool> madeOnWindowThread{false};

private:
    // Forwards every call to the disk file and adds a hold before the chosen first operation. The
    // owner's flags are shared by all files it made, so only one operation in all of them is
    // paused.
    class File : public testsupport::ForwardingDocumentFile
    {
    public:
        File(HeldAtFirstWrite &owner, std::unique_ptr<DocumentFile> disk)
            : ForwardingDocumentFile(std::move(disk)), m_owner(owner)
        {
        }
        // In Open mode, the first open of any file blocks here before the real file is opened.
        bool open() override
        {
            if (m_owner.m_step == Open)
                hold();
            return ForwardingDocumentFile::open();
        }
        // In Write mode, the first write blocks before its bytes reach the disk file; later writes
        // pass straight through.
        bool write(const char *data, qint64 size) override
        {
            if (m_owner.m_step == Write)
                hold();
            return ForwardingDocumentFile::write(data, size);
        }

    private:
        // The m_holding exchange lets only the first caller in: it signals m_held for
        // waitUntilHeld, then blocks on m_go until release(). Every later call, from any file,
        // returns at once. For example, in Write mode the export's first write waits and its
        // second does not.
        void hold()
        {
            if (!m_owner.m_holding.exchange(true)) {
                m_owner.m_held.release();
                m_owner.m_go.acquire();
            }
        }
        // Not owned; tests keep the owner in scope until isExporting is false, so the files never
        // outlive it.
        HeldAtFirstWrite &m_owner;
    };
    Step m_step;
    // m_held gets its one permit when the worker pauses; m_go gets its one permit from release().
    QSemaphore m_held, m_go;
    // Set by the first hold, so exactly one operation is ever paused per owner.
    std::atomic<bool> m_holding{false};
    // Set by the first release, so m_go never gets more than one permit.
    std::atomic<bool> m_released{false};
};

} // namespace

// Each private slot is a QtTest test function; the _data slots supply rows that run the matching
// function once per row.
class TstSearchPage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and every data row, so each row gets a new
    // locale, new fakes and a newly seeded database.
    void init();
    // Runs after every test function and row, including failed ones, and frees what init and start
    // made.
    void cleanup();

    void layout_data();
    void layout();
    void enter_data();
    void enter();
    void search();
    void reentryShowsTheWholeTable();
    void rowMarker();
    void failedSearch();
    void fertiliserDateTitle();
    void pickShowsThePageAndMovesTheCursor();
    void pickByKeyboard_data();
    void pickByKeyboard();
    void backClearsTheContext();
    void unknownTypedChoice();
    void typedChoiceIsUsedAsTyped_data();
    void typedChoiceIsUsedAsTyped();
    void ctrlDelete_data();
    void ctrlDelete();
    void ctrlDeleteShowsTheFollowingRecord_data();
    void ctrlDeleteShowsTheFollowingRecord();
    void exports_data();
    void exports();
    void unwritableExport();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void failedSetUp();
    void keyboardReachesEveryTile();
    void exportRefusesAChangedResult_data();
    void exportRefusesAChangedResult();
    void exportOfAnUnharmedResult_data();
    void exportOfAnUnharmedResult();
    void longDescriptionIsShownShortAndExportedWhole();
    void cancelKeepsTheEarlierFile_data();
    void cancelKeepsTheEarlierFile();
    void resultChangedAsTheExportBegins_data();
    void resultChangedAsTheExportBegins();

private:
    // Opens the store on the seeded folder, builds and shows the page, and enters the given
    // context.
    void start(const QString &context);
    // 300 pesticide plans, searched on the page; their rowids are 1 to 300.
    void searchPesticides(const QString &fieldChoice, const QString &filterText);
    // Clicks an export tile, waits for the export to end, and returns the file's bytes.
    QByteArray exportWith(const char *tileName, const QString &file);
    // The lookups go by object name and return null when no child has that name.
    QTableView *grid() const { return m_page->findChild<QTableView *>(QStringLiteral("DBGrid_PES")); }
    QLineEdit *filter() const { return m_page->findChild<QLineEdit *>(QStringLiteral("Edit1_PESG")); }
    QComboBox *choice() const { return m_page->findChild<QComboBox *>(QStringLiteral("ComboBox1_PESG")); }
    terral::Tile *tile(const char *name) const { return m_page->findChild<terral::Tile *>(QLatin1String(name)); }
    // Reads a horizontal header title from the grid's model.
    QString title(int col) const { return grid()->model()->headerData(col, Qt::Horizontal).toString(); }
    // Collects the display text of one column over all current rows, in grid order.
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, col).data().toString();
        return out;
    }

    // Members are freed in cleanup in the reverse order of their use.
    std::unique_ptr<LocaleGuard> m_locale;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<SearchPage> m_page;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Pointers to the fakes handed out by testsupport::Fakes in init; tests set answers on them
    // and read what was shown or opened.
    testsupport::FakeMessages *m_messages = nullptr;
    testsupport::FakeOpener *m_opener = nullptr;
};

void TstSearchPage::init()
{
    // The locale guard is the first thing set and the last thing reset in cleanup.
    m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR());
    const testsupport::Fakes fakes;
    m_messages = fakes.messages;
    // Confirmations answer yes unless a test sets otherwise, so Ctrl+Delete deletes by default.
    m_messages->confirmAnswer = true;
    m_opener = fakes.opener;
    m_work = std::make_unique<WorkFolder>();
    // Three planting rows and one fertiliser row. Ordered by the first column, the 2023/24 row T01
    // comes first and T02 and T03 follow. This gives TLavoura its 3 rows and TFertilizante its 1
    // row in enter_data.
    m_work->exec(QStringLiteral(
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-09-15', 'T02', 'Soja', NULL, 40.0, 250.0);"
        "INSERT INTO TRL140 VALUES ('2023/24', '2023-10-01', 'T01', 'Soja precoce', '2024-02-20', 120.5, 130.0);"
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-11-05', 'T03', 'Milho', NULL, 10.0, 90.0);"
        "INSERT INTO TRL160 (CODSFR, DATAPL, CODTAL, DESCUL, DESFER) VALUES ('2024/25', '2024-09-20', 'T02', 'Soja', 'NPK');"));
}

void TstSearchPage::cleanup()
{
    // The model tester watches the page's model, so it goes first. The page was built on the store
    // and goes before it, and the store goes before the work folder it reads.
    m_tester.reset();
    m_page.reset();
    m_store.reset();
    m_work.reset();
    m_locale.reset();
}

void TstSearchPage::start(const QString &context)
{
    // Opened only now, after init has seeded the tables, and per test so every row starts from the
    // same data.
    m_store = store::Store::open();
    m_page = std::make_unique<SearchPage>(*m_store);
    // With QtTest reporting, any inconsistency in the grid model's signals or indexes fails the
    // current test function at once.
    m_tester = std::make_unique<QAbstractItemModelTester>(grid()->model(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_page->show();
    // The page must be exposed before clicks and visualRect positions mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Leftover text proves that enter empties the filter; enter() checks that it did.
    filter()->setText(QStringLiteral("left from before"));
    m_page->enter(context);
    // The page keeps the entered context name; back and pick checks read it again later.
    QCOMPARE(m_page->context(), context);
}

void TstSearchPage::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // a label's caption or a tile's hint
    // The heading row QRect(7, 7, 0, 0) checks only pos() == (7, 7), while the grid's QRect(96,
    // 159, 633, 298) checks the full geometry.
    QTest::addColumn<QRect>("place");  // an empty size: only the position is fixed

    QTest::newRow("heading") << "Label_pes" << "Pesquisa de Geral" << QRect(7, 7, 0, 0);
    QTest::newRow("product") << "Label142" << "TERRAL - Planejamento de Safra" << QRect(422, 13, 0, 0);
    QTest::newRow("first step") << "Label161" << "1o Passo - Definir filtros a pesquisar" << QRect(7, 47, 0, 0);
    QTest::newRow("filter caption") << "Label160" << "Pesquisar" << QRect(74, 78, 0, 0);
    QTest::newRow("choice caption") << "Label162" << "No Campo" << QRect(68, 106, 0, 0);
    QTest::newRow("second step") << "Label163" << "2o Passo - Selecione o Registro com Duplo Clik" << QRect(7, 137, 0, 0);
    // An empty text means a non-label widget's tooltip is not checked at all.
    QTest::newRow("filter") << "Edit1_PESG" << "" << QRect(130, 75, 446, 21);
    QTest::newRow("choice") << "ComboBox1_PESG" << "" << QRect(130, 103, 214, 21);
    QTest::newRow("run") << "Image31" << "Executa a pesquisa conforme definições" << QRect(656, 65, 36, 36);
    QTest::newRow("spreadsheet") << "Image32" << "Converte o resultado da pesquisa em excel" << QRect(693, 65, 36, 36);
    QTest::newRow("web") << "Image34" << "Converte o resultado da pesquisa em Web" << QRect(693, 102, 36, 36);
    QTest::newRow("back") << "Image33" << "Volta ao Fluxo do Processo" << QRect(7, 441, 65, 65);
    QTest::newRow("grid") << "DBGrid_PES" << "" << QRect(96, 159, 633, 298);
}

void TstSearchPage::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    start(QStringLiteral("TTalhoes"));
    const QWidget *w = m_page->findChild<QWidget *>(name);
    // The object name is the failure message, so a missing widget is named in the output.
    QVERIFY2(w, qPrintable(name));
    // Labels are checked by caption; other widgets by tooltip, and only when the row gives a text.
    if (const auto *l = qobject_cast<const QLabel *>(w))
        QCOMPARE(l->text(), text);
    else if (!text.isEmpty())
        QCOMPARE(w->toolTip(), text);
    // An empty size stands for "position only", as the data's column comment says.
    if (place.size().isEmpty())
        QCOMPARE(w->pos(), place.topLeft());
    else
        QCOMPARE(w->geometry(), place);
}

void TstSearchPage::enter_data()
{
    // The rows follow the seeded data: only TLavoura (3 rows) and TFertilizante (1 row) have
    // records; every other context shows its titles and widths over no rows.
    QTest::addColumn<QString>("context");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rows");
    QTest::newRow("plantings") << "TLavoura"
                               << QStringList{"(Todos)", "Safra", "Data Inicio", "Talhões", "Cultura", "Data Colheita"}
                               << QStringList{"Safra", "Data Inicio", "Talhão", "Cultura", "Data Colheita",
                                              "Estimativa Sacas", "Preço Esperado"}
                               << QList<int>{100, 80, 150, 100, 100, 120, 100} << 3;
    QTest::newRow("empty table: titles and no rows")
        << "TResultado"
        << QStringList{"(Todos)", "Safra", "Data", "Talhão", "Cultura", "Data Colheita", "% Perda", "Comprador"}
        << QStringList{"Safra", "Data", "Talhão", "Cultura", "Data Colheita", "Qtd. Saca", "Preço Saca", "Comprador",
                       "% Perda"}
        << QList<int>{100, 80, 100, 80, 100, 100, 100, 255, 100} << 0;
    QTest::newRow("plots") << "TTalhoes" << QStringList{"(Todos)", "Talhão", "Localização", "Área"}
                           << QStringList{"Talhão", "Localização", "Latitude", "Longitude", "Área", "Link Foto"}
                           << QList<int>{100, 180, 80, 80, 80, 255} << 0;
    QTest::newRow("history") << "THistorico" << QStringList{"(Todos)", "Talhão", "Data", "Ocorrencia"}
                             << QStringList{"Talhão", "Data", "Ocorrencia", "Histórico"}
                             << QList<int>{100, 80, 150, 255} << 0;
    QTest::newRow("seeds") << "TSemente"
                           << QStringList{"(Todos)", "Safra", "Data Inicio", "Talhões", "Cultura", "Tipo Semente",
                                          "Situação"}
                           << QStringList{"Safra", "Data Inicio", "Talhão", "Cultura", "Tipo Semente",
                                          "Área Utilizada", "População", "Peso", "% Germinação", "Custo Total",
                                          "Situação", "Agronomo", "Fornecedor"}
                           << QList<int>{100, 80, 150, 100, 150, 100, 100, 100, 100, 100, 100, 255, 255} << 0;
    QTest::newRow("fertilisers") << "TFertilizante"
                                 << QStringList{"(Todos)", "Safra", "Data Aplicação", "Talhões", "Cultura",
                                                "Fertilizante", "Situação"}
                                 << QStringList{"Safra", "Data Aplicação", "Talhão", "Cultura", "Fertilizante",
                                                "Área Utilizada", "NR Aplicações", "Dosegem (p/ ha)", "Custo Total",
                                                "Situação", "Agronomo", "Fornecedor"}
                                 << QList<int>{100, 80, 150, 100, 150, 100, 100, 100, 100, 100, 255, 255} << 1;
    QTest::newRow("pesticides") << "TDefensivo"
                                << QStringList{"(Todos)", "Safra", "Data Aplicação", "Talhões", "Cultura",
                                               "Defensivo", "Tratamento", "Situação"}
                                << QStringList{"Safra", "Data Aplicação", "Talhão", "Cultura", "Tratamento",
                                               "Defensivo", "Área Utilizada", "Nr Aplicações", "Dosegem (p/ ha",
                                               "NR Dias", "Custo Total", "Situação", "Agronomo", "Fornecedor"}
                                << QList<int>{100, 80, 150, 100, 150, 200, 100, 100, 100, 100, 100, 100, 255, 255}
                                << 0;
    QTest::newRow("diesel") << "TOleo"
                            << QStringList{"(Todos)", "Safra", "Data Aplicação", "Talhões", "Cultura", "Operação",
                                           "Equipamento", "Situação"}
                            << QStringList{"Safra", "Data Aplicação", "Talhão", "Cultura", "Operação",
                                           "Área Utilizada", "Consumo Litro", "Equipamento", "Custo Total",
                                           "Situação", "Fornecedor"}
                            << QList<int>{100, 80, 150, 100, 200, 100, 100, 200, 100, 100, 255} << 0;
}

void TstSearchPage::enter()
{
    QFETCH(QString, context);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, widths);
    QFETCH(int, rows);
    start(context);
    QVERIFY(filter()->text().isEmpty());
    QVERIFY(filter()->hasFocus());
    QCOMPARE(choice()->currentText(), QStringLiteral("(Todos)"));
    QStringList items;
    for (int i = 0; i < choice()->count(); ++i)
        items << choice()->itemText(i);
    QCOMPARE(items, choices);
    QStringList shown;
    QList<int> sizes;
    for (int c = 0; c < grid()->model()->columnCount(); ++c) {
        shown << title(c);
        sizes << grid()->horizontalHeader()->sectionSize(c);
    }
    QCOMPARE(shown, titles);
    QCOMPARE(sizes, widths);
    QCOMPARE(grid()->model()->rowCount(), rows);
    // After entering, the query is the whole table ordered by its first column, with no filter.
    QCOMPARE(m_store->searchQuery().sql(), QStringList{QStringLiteral("select * from %1 order by 1").arg(m_store->searchQuery().table())});
    // The hidden field Edit3 must stay hidden in every context.
    QVERIFY(m_page->findChild<QLineEdit *>(QStringLiteral("Edit3"))->isHidden());
}

void TstSearchPage::search()
{
    start(QStringLiteral("TLavoura"));
    // The first-column order puts the 2023/24 row T01 first.
    QCOMPARE(column(2), (QStringList{"T01", "T02", "T03"}));
    // The uppercase filter finds both crops that begin with Soja and not Milho, ordered by the
    // first column, so Soja precoce (2023/24) comes before Soja.
    QTest::keyClicks(filter(), QStringLiteral("SOJA"));
    choice()->setCurrentText(QStringLiteral("Cultura"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QCOMPARE(column(3), (QStringList{"Soja precoce", "Soja"}));
    QCOMPARE(grid()->currentIndex().row(), 0);
    // A successful search empties the filter but keeps the chosen field.
    QVERIFY(filter()->text().isEmpty());
    QCOMPARE(choice()->currentText(), QStringLiteral("Cultura"));
    QVERIFY(m_messages->errors.isEmpty());

    // Again with the emptied filter: every row whose crop is not empty.
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    // With the filter empty and Cultura still chosen, all three rows return.
    QCOMPARE(grid()->model()->rowCount(), 3);
}

// Back and in again through the same tile: nothing of the earlier search is kept.
void TstSearchPage::reentryShowsTheWholeTable()
{
    // A filtered search of one row, then uncommitted filter text, then Back, all of which the
    // re-entry must discard.
    start(QStringLiteral("TLavoura"));
    choice()->setCurrentText(QStringLiteral("Cultura"));
    filter()->setText(QStringLiteral("milho"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QCOMPARE(grid()->model()->rowCount(), 1);
    filter()->setText(QStringLiteral("typed, not searched"));
    QTest::mouseClick(tile("Image33"), Qt::LeftButton);

    m_page->enter(QStringLiteral("TLavoura"));
    // All three rows are back in first-column order, not the single Milho row.
    QCOMPARE(column(0), (QStringList{"2023/24", "2024/25", "2024/25"}));
    QVERIFY(filter()->text().isEmpty());
    QCOMPARE(choice()->currentText(), QStringLiteral("(Todos)"));
    // The query is the context's unfiltered statement again.
    QCOMPARE(m_store->searchQuery().sql(), QStringList{"select * from TRL140 order by 1"});
}

// The row header marks the result's current row, wherever it was moved from.
void TstSearchPage::rowMarker()
{
    start(QStringLiteral("TLavoura"));
    // Reads the vertical header text of each row; only the current row carries the marker.
    const auto marks = [this] {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->headerData(r, Qt::Vertical).toString();
        return out;
    };
    const QString marker = QStringLiteral("\u25B6");
    // Right after entering, the first row is current and marked.
    QCOMPARE(marks(), (QStringList{marker, "", ""}));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(1, 0)).center());
    // A single click moves both the current row and the marker.
    QCOMPARE(marks(), (QStringList{"", marker, ""}));
    QTest::mouseClick(tile("Image32"), Qt::LeftButton); // the export walks to the last row
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread
    // The export leaves the last of the three rows current, and the marker follows it.
    QCOMPARE(marks(), (QStringList{"", "", marker}));
    m_messages->confirmAnswer = true;
    grid()->setFocus();
    // Deletes T03, the last row. With no following record, the marker goes to the new last row,
    // index 1 of the two rows left.
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(marks(), (QStringList{"", marker}));
}

// The table gone behind the page's back: the error is shown, the grid is empty, the filter stays,
// and a pick still shows the record page.
void TstSearchPage::failedSearch()
{
    start(QStringLiteral("TLavoura"));
    // The table is dropped through the work folder's own connection, so the page learns of it only
    // when it runs the search.
    m_work->exec(QStringLiteral("DROP TABLE TRL140"));
    choice()->setCurrentText(QStringLiteral("Cultura"));
    filter()->setText(QStringLiteral("soja"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    // Exactly one error is shown; the failed search leaves the filter text, unlike a successful
    // one.
    QCOMPARE(m_messages->errors.size(), 1);
    QCOMPARE(grid()->model()->rowCount(), 0);
    QCOMPARE(filter()->text(), QStringLiteral("soja"));

    QSignalSpy shown(m_page.get(), &SearchPage::showPage);
    // A double click at (20, 20), over the emptied grid, still emits showPage once with the record
    // page, and shows no second error.
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet6"));
    QCOMPARE(m_messages->errors.size(), 1);
}

void TstSearchPage::fertiliserDateTitle()
{
    start(QStringLiteral("TFertilizante"));
    // Entering titles column 1 Data Aplicação; after a search it reads Data Inicio and keeps width
    // 80, while column 4 stays Fertilizante. Entering again restores Data Aplicação.
    QCOMPARE(title(1), QStringLiteral("Data Aplicação"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QCOMPARE(title(1), QStringLiteral("Data Inicio"));
    QCOMPARE(grid()->horizontalHeader()->sectionSize(1), 80);
    QCOMPARE(title(4), QStringLiteral("Fertilizante"));
    m_page->enter(QStringLiteral("TFertilizante"));
    QCOMPARE(title(1), QStringLiteral("Data Aplicação"));
}

void TstSearchPage::pickShowsThePageAndMovesTheCursor()
{
    start(QStringLiteral("TLavoura"));
    // The table cursor that the pick must move to the chosen record.
    store::TableCursor &plantings = m_store->table(QStringLiteral("TRL140"));
    QSignalSpy shown(m_page.get(), &SearchPage::showPage);

    // Result row 2 is T03, the third record of the table.
    const QRect cell = grid()->visualRect(grid()->model()->index(2, 1));
    // A single click moves only the search query's current row; no page is shown yet.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_store->searchQuery().currentRow(), 2);
    // The double click emits showPage with TabSheet6 and puts the TRL140 cursor on the same
    // record, T03 at row 2.
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet6"));
    QCOMPARE(plantings.currentRow(), 2);
    QCOMPARE(plantings.text(QStringLiteral("CODTAL")), QStringLiteral("T03"));
    QCOMPARE(m_page->context(), QStringLiteral("TLavoura"));
    // Picking does not rerun the search: the result still holds three rows and the context is
    // kept.
    QCOMPARE(m_store->searchQuery().rowCount(), 3);
}

void TstSearchPage::pickByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Keypad Enter comes with KeypadModifier; both keys must act as a pick.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

// Arrows to the row, Return to its record page: the double click of the keyboard.
void TstSearchPage::pickByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    start(QStringLiteral("TLavoura"));
    store::TableCursor &plantings = m_store->table(QStringLiteral("TRL140"));
    QSignalSpy shown(m_page.get(), &SearchPage::showPage);
    const QRect first = grid()->visualRect(grid()->model()->index(0, 1));
    // Click on row 0, then two Down arrows reach row 2 (T03); arrows alone emit nothing.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::keyClick(grid(), Qt::Key_Down);
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(shown.count(), 0);
    QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet6"));
    QCOMPARE(plantings.text(QStringLiteral("CODTAL")), QStringLiteral("T03"));
}

void TstSearchPage::backClearsTheContext()
{
    start(QStringLiteral("TFertilizante"));
    // TRL160 holds one record, so last() leaves its cursor on row 0, and Back must not move it.
    m_store->table(QStringLiteral("TRL160")).last();
    QSignalSpy shown(m_page.get(), &SearchPage::showPage);
    // Back from TFertilizante emits showPage with TabSheet8 and empties the context.
    QTest::mouseClick(tile("Image33"), Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet8"));
    QVERIFY(m_page->context().isEmpty());
    QCOMPARE(m_store->table(QStringLiteral("TRL160")).currentRow(), 0); // one record: unchanged
    // Nothing is left to search or export.
    QTest::mouseClick(tile("Image32"), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread
    QVERIFY(m_opener->opened.isEmpty());
}

void TstSearchPage::unknownTypedChoice()
{
    start(QStringLiteral("TLavoura"));
    choice()->setCurrentText(QStringLiteral("Cultura"));
    filter()->setText(QStringLiteral("milho"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    // Kept to prove that the refused search below leaves the query untouched.
    const QStringList statement = m_store->searchQuery().sql();
    QCOMPARE(grid()->model()->rowCount(), 1);

    // Cultur is not one of the choices, so the run tile refuses it. One inform names the text in
    // quotes, no error is shown, and the grid keeps the Milho row.
    choice()->setEditText(QStringLiteral("Cultur"));
    filter()->setText(QStringLiteral("soja"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QCOMPARE(m_messages->informs.size(), 1);
    QVERIFY2(m_messages->informs.first().contains(QStringLiteral("\"Cultur\"")), qPrintable(m_messages->informs.first()));
    QVERIFY(m_messages->errors.isEmpty());
    QCOMPARE(m_store->searchQuery().sql(), statement);
    QCOMPARE(column(3), QStringList{"Milho"});
    // A refused search keeps the filter text, unlike a successful one.
    QCOMPARE(filter()->text(), QStringLiteral("soja"));
    QCOMPARE(choice()->count(), 6); // the typed text did not become an entry
}

// What the person typed is the choice: no completion, no entry of another letter case put in
// its place, whether the typing ends with Return, Tab or the run tile.
void TstSearchPage::typedChoiceIsUsedAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("endKey"); // 0: straight to the run tile
    QTest::addColumn<QStringList>("crops"); // empty: the search is refused
    // A different letter case or the beginning of a choice is refused; only the exact text Cultura
    // searches and finds the two Soja rows.
    QTest::newRow("other letter case, Return") << "cultura" << int(Qt::Key_Return) << QStringList();
    QTest::newRow("other letter case, Tab") << "CULTURA" << int(Qt::Key_Tab) << QStringList();
    QTest::newRow("other letter case, run tile") << "cultura" << 0 << QStringList();
    QTest::newRow("beginning of a choice, Return") << "Cult" << int(Qt::Key_Return) << QStringList();
    QTest::newRow("beginning of a choice, Tab") << "Data" << int(Qt::Key_Tab) << QStringList();
    QTest::newRow("a choice, Return") << "Cultura" << int(Qt::Key_Return) << QStringList{"Soja precoce", "Soja"};
    QTest::newRow("a choice, Tab") << "Cultura" << int(Qt::Key_Tab) << QStringList{"Soja precoce", "Soja"};
}

void TstSearchPage::typedChoiceIsUsedAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(QStringList, crops);
    start(QStringLiteral("TLavoura"));
    // The page must be the active window, so the typed keys and the Tab reach the combo's line
    // edit.
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    // The statement from entering, which every refused row must leave in place.
    const QStringList setUp = m_store->searchQuery().sql();

    QTest::keyClicks(filter(), QStringLiteral("soja"));
    QLineEdit *typedInto = choice()->lineEdit();
    QTest::mouseClick(typedInto, Qt::LeftButton);
    QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typedInto, typed);
    // An endKey of 0 means the run tile is clicked straight after typing.
    if (endKey)
        QTest::keyClick(typedInto, Qt::Key(endKey));
    // The combo box neither completed nor swapped the text, even after Return or Tab.
    QCOMPARE(choice()->currentText(), typed);
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);

    QCOMPARE(choice()->currentText(), typed);
    QVERIFY(m_messages->errors.isEmpty());
    // An empty crops list means a refusal: exactly one inform, built by
    // messages::unknownSearchField, with the query and filter unchanged.
    if (crops.isEmpty()) {
        QCOMPARE(m_messages->informs, QStringList{messages::unknownSearchField(typed)});
        QCOMPARE(m_store->searchQuery().sql(), setUp);
        QCOMPARE(filter()->text(), QStringLiteral("soja"));
    } else {
        QVERIFY(m_messages->informs.isEmpty());
        QCOMPARE(column(3), crops);
    }
    // Return on typed text never added an entry; the six TLavoura choices remain.
    QCOMPARE(choice()->count(), 6);
}

void TstSearchPage::ctrlDelete_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("left");
    // Row 1 is T02; a yes deletes it, a no keeps all three rows.
    QTest::newRow("OK deletes") << true << QStringList{"T01", "T03"};
    QTest::newRow("Cancel keeps") << false << QStringList{"T01", "T02", "T03"};
}

void TstSearchPage::ctrlDelete()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, left);
    start(QStringLiteral("TLavoura"));
    m_messages->confirmAnswer = answer;
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(1, 0));
    // Delete without Ctrl asks nothing and deletes nothing.
    QTest::keyClick(grid(), Qt::Key_Delete); // without Ctrl: nothing
    QVERIFY(m_messages->confirms.isEmpty());
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    // The fake records each confirmation text; exactly one is asked, for the Ctrl+Delete.
    QCOMPARE(m_messages->confirms, QStringList{"Confirm: Delete record?"});
    QCOMPARE(column(2), left);
    // Entering again reruns the query, so the check sees what the database holds, not just the
    // model.
    m_page->enter(QStringLiteral("TLavoura")); // read again from the database
    QCOMPARE(column(2), left);
}

// The record after the deleted one is the one marked and current, so a second Ctrl+Delete deletes
// the record the person sees selected.
void TstSearchPage::ctrlDeleteShowsTheFollowingRecord_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("current"); // the plot marked after each of two deletions
    QTest::addColumn<QStringList>("left");
    // With T01 to T04: after a deletion, the following record becomes current. When the last row
    // is deleted, the row before it becomes current. Row 1 deletes T02, then T03, leaving T01 and
    // T04. Row 3 deletes T04 (T03 current), then T03 (T02 current), leaving T01 and T02.
    QTest::newRow("first row") << 0 << QStringList{"T02", "T03"} << QStringList{"T03", "T04"};
    QTest::newRow("second row") << 1 << QStringList{"T03", "T04"} << QStringList{"T01", "T04"};
    QTest::newRow("row before the last") << 2 << QStringList{"T04", "T02"} << QStringList{"T01", "T02"};
    QTest::newRow("last row") << 3 << QStringList{"T03", "T02"} << QStringList{"T01", "T02"};
}

void TstSearchPage::ctrlDeleteShowsTheFollowingRecord()
{
    QFETCH(int, row);
    QFETCH(QStringList, current);
    QFETCH(QStringList, left);
    // A fourth record whose 2025/26 season sorts it last, so row 3 is T04.
    m_work->exec(QStringLiteral("INSERT INTO TRL140 VALUES ('2025/26', '2025-09-15', 'T04', 'Soja', NULL, 1.0, 1.0);"));
    start(QStringLiteral("TLavoura"));
    QCOMPARE(column(2), (QStringList{"T01", "T02", "T03", "T04"}));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(row, 1)).center());
    // Each pass deletes the current record (the confirmation answers yes) and checks that the
    // query's current row holds the expected plot in column 2. It also checks that the grid's
    // current index matches it and that only that row carries the marker.
    for (const QString &plot : current) {
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        const int at = m_store->searchQuery().currentRow();
        QCOMPARE(m_store->searchQuery().text(at, 2), plot);
        QCOMPARE(grid()->currentIndex().row(), at);
        QCOMPARE(grid()->model()->headerData(at, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (r != at)
                QCOMPARE(grid()->model()->headerData(r, Qt::Vertical).toString(), QString());
    }
    // Entering again shows which records are left in the database.
    m_page->enter(QStringLiteral("TLavoura")); // read again from the database
    QCOMPARE(column(2), left);
}

void TstSearchPage::exports_data()
{
    QTest::addColumn<QString>("tileName");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstLine");
    // The CSV opens with its ;-separated headings, and the web listing with a <BR> line.
    QTest::newRow("spreadsheet") << "Image32" << "REL_EXCEL.CSV"
                                 << "SAFRA;DATA_INICIO;TALHAO;CULTURA;DATA_COLHEITA;ESP_SACAS;ESP_PRECO";
    QTest::newRow("web") << "Image34" << "REL_HTML.HTML" << "<BR>";
}

void TstSearchPage::exports()
{
    QFETCH(QString, tileName);
    QFETCH(QString, file);
    QFETCH(QString, firstLine);
    start(QStringLiteral("TLavoura"));
    QTest::mouseClick(tile(qPrintable(tileName)), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread
    // The opener gets the bare file name, and only after a successful write.
    QCOMPARE(m_opener->opened, QStringList{file});
    // Lines end with CRLF, so the first line is checked together with its ending.
    QVERIFY(m_work->read(file).startsWith(firstLine.toLatin1() + "\r\n"));
    // The export walked the result: its last row is current, in the grid too.
    QCOMPARE(m_store->searchQuery().currentRow(), 2);
    QCOMPARE(grid()->currentIndex().row(), 2);
    QVERIFY(m_messages->errors.isEmpty());
}

void TstSearchPage::unwritableExport()
{
    start(QStringLiteral("TLavoura"));
    // A directory with the export's name makes the file impossible to create.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("REL_HTML.HTML")));
    QTest::mouseClick(tile("Image34"), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread
    // Exactly one error, starting with the create-file message; nothing is opened.
    QCOMPARE(m_messages->errors.size(), 1);
    QVERIFY2(m_messages->errors.first().startsWith(QStringLiteral("Cannot create file \"")),
             qPrintable(m_messages->errors.first()));
    QVERIFY(m_opener->opened.isEmpty());
}

// A disk that takes the bytes and fails the flush or the sync: one error box with the reason,
// nothing opened, the earlier document whole.
void TstSearchPage::failedSaveIsReported_data()
{
    QTest::addColumn<QString>("tileName");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fieldChoice"); // "Cultura" finds nothing: an export of the headings only
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    // A flush failure is reported with ENOSPC and a sync failure with EIO; each tile is tried with
    // a full and an empty result.
    QTest::newRow("spreadsheet, full at the flush") << "Image32" << "REL_EXCEL.CSV" << "(Todos)"
                                                    << int(FailingDocuments::Flush) << ENOSPC;
    QTest::newRow("empty spreadsheet, full at the flush") << "Image32" << "REL_EXCEL.CSV" << "Cultura"
                                                          << int(FailingDocuments::Flush) << ENOSPC;
    QTest::newRow("web listing, I/O error at the sync") << "Image34" << "REL_HTML.HTML" << "(Todos)"
                                                        << int(FailingDocuments::Sync) << EIO;
    QTest::newRow("empty web listing, I/O error at the sync") << "Image34" << "REL_HTML.HTML" << "Cultura"
                                                              << int(FailingDocuments::Sync) << EIO;
}

void TstSearchPage::failedSaveIsReported()
{
    QFETCH(QString, tileName);
    QFETCH(QString, file);
    QFETCH(QString, fieldChoice);
    QFETCH(int, step);
    QFETCH(int, error);
    start(QStringLiteral("TLavoura"));
    {
        // Scoped so that the earlier document is closed, and its bytes on disk, before the export
        // begins.
        QFile earlier(m_work->file(file));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    choice()->setEditText(fieldChoice);
    QTest::keyClicks(filter(), QStringLiteral("nenhuma cultura assim"));
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QCOMPARE(grid()->model()->rowCount(), fieldChoice == QLatin1String("Cultura") ? 0 : 3);

    // Lives until the function ends, so the export meets the failure at the chosen step with the
    // given errno.
    FailingDocuments disk(FailingDocuments::Step(step), error);
    QTest::mouseClick(tile(qPrintable(tileName)), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread

    // The message names the absolute path with native separators.
    const QString full = QDir::toNativeSeparators(QFileInfo(m_work->file(file)).absoluteFilePath());
    // The whole message is the path in quotes, then the system's text for the errno.
    QCOMPARE(m_messages->errors,
             QStringList{QStringLiteral("Cannot create file \"%1\". %2").arg(full, QString::fromLocal8Bit(std::strerror(error)))});
    QVERIFY(m_opener->opened.isEmpty());
    // The failed save leaves the earlier document exactly as it was.
    QCOMPARE(m_work->read(file), QByteArray("antes\r\n"));
}

void TstSearchPage::failedSetUp()
{
    // A row in TRL200 lets the first context enter normally before the table is dropped.
    m_work->exec(QStringLiteral("INSERT INTO TRL200 (CODSFR) VALUES ('2024/25');"));
    start(QStringLiteral("TLavoura"));
    m_work->exec(QStringLiteral("DROP TABLE TRL200"));
    // Entering TResultado after the drop shows one error and an empty grid.
    m_page->enter(QStringLiteral("TResultado"));
    QCOMPARE(m_messages->errors.size(), 1);
    QCOMPARE(grid()->model()->rowCount(), 0);
    // Index 6 is % Perda, the seventh TResultado choice in enter_data, so the choices of the new
    // context are set all the same.
    QCOMPARE(choice()->itemText(6), QStringLiteral("% Perda")); // the new context's choices all the same
    QSignalSpy shown(m_page.get(), &SearchPage::showPage);
    // Back from the failed context still emits showPage, with TabSheet11, so the context did
    // change.
    QTest::mouseClick(tile("Image33"), Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet11"));
}

// From the filter, Tab goes through the choice and the result to the tiles, in the order they
// are read, and Return on one runs it: the page needs no mouse.
void TstSearchPage::keyboardReachesEveryTile()
{
    start(QStringLiteral("TLavoura"));
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    // Entering left the focus in the filter, where the Tab walk starts.
    QCOMPARE(QApplication::focusWidget(), filter());

    QStringList met;
    // Six Tabs: the choice, the grid, then the four tiles in reading order: run, spreadsheet, web,
    // back.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(met, (QStringList{"ComboBox1_PESG", "DBGrid_PES", "Image31", "Image32", "Image34", "Image33"}));

    QSignalSpy shown(m_page.get(), &SearchPage::showPage);
    // Return on the focused back tile runs it as a click would: TabSheet6 is shown and the context
    // is emptied.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("TabSheet6"));
    QVERIFY(m_page->context().isEmpty());
}

void TstSearchPage::searchPesticides(const QString &fieldChoice, const QString &filterText)
{
    // 300 rows with rowids 1 to 300 and plots T001 to T300. Dates cycle over 90 days. Every third
    // rowid (i % 3 == 0, 100 rows) is Planejado and the other 200 are Comprado, which the Situação
    // search below relies on.
    m_work->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO TRL170 (CODSFR, DATAPL, CODTAL, DESCUL, TRADEF, DESDEF, NRSAPL, SITPLA, FORDES) "
        "SELECT '2024/25', date('2024-09-01', '+' || (i % 90) || ' days'), printf('T%03d', i), 'Soja', "
        "'Fungicida', 'Produto ' || i, i % 4, CASE WHEN i % 3 = 0 THEN 'Planejado' ELSE 'Comprado' END, "
        "'Agro Sul' FROM n;"));
    // The rows are inserted before start, so the store sees them when it opens.
    start(QStringLiteral("TDefensivo"));
    choice()->setEditText(fieldChoice);
    QTest::keyClicks(filter(), filterText);
    // The search must succeed; no error box is allowed.
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    QVERIFY(m_messages->errors.isEmpty());
}

QByteArray TstSearchPage::exportWith(const char *tileName, const QString &file)
{
    QTest::mouseClick(tile(tileName), Qt::LeftButton);
    // Written off the window's thread; a test that reads the file goes on only once it is done.
    if (!QTest::qWaitFor([this] { return !m_page->isExporting(); }, 600000))
        return "still being written";
    return m_work->read(file);
}

// Another program (a connection of its own) deletes rows of the shown result or changes them so
// that the search would no longer list them where they stand: the export says how many and
// writes nothing; the earlier document stays, the grid keeps its row. A new search exports.
void TstSearchPage::exportRefusesAChangedResult_data()
{
    QTest::addColumn<QString>("tileName");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fieldChoice");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");

    // 100 rows go; 11 others move from the middle of the order to its end.
    const QString deleteAndMove = QStringLiteral(
        "DELETE FROM TRL170 WHERE rowid % 3 = 0;"
        "UPDATE TRL170 SET CODSFR = '2030/31' WHERE rowid % 3 = 1 AND rowid BETWEEN 100 AND 130;");
    // rowid % 3 = 0 deletes 100 of the 300 rows. rowid % 3 = 1 between 100 and 130 moves 100, 103,
    // ..., 130, which is 11 rows. 100 + 11 = 111, the count in the message.
    const QString many = QStringLiteral(
        "111 registros foram alterados ou excluídos por outro programa desde a pesquisa; pesquise de novo.");
    QTest::newRow("spreadsheet, rows deleted and moved")
        << "Image32" << "REL_EXCEL.CSV" << "(Todos)" << "" << 300 << deleteAndMove << many;
    QTest::newRow("web listing, rows deleted and moved")
        << "Image34" << "REL_HTML.HTML" << "(Todos)" << "" << 300 << deleteAndMove << many;
    // The Comprado search shows the 200 rows whose rowid is not a multiple of 3. Rowids 1, 2, 4,
    // 5, 7, 8 and 10 are all Comprado, so cancelling them leaves 7 rows no longer found.
    QTest::newRow("spreadsheet, rows no longer found")
        << "Image32" << "REL_EXCEL.CSV" << "Situação" << "Comprado" << 200
        << "UPDATE TRL170 SET SITPLA = 'Cancelado' WHERE rowid IN (1, 2, 4, 5, 7, 8, 10);"
        << "7 registros foram alterados ou excluídos por outro programa desde a pesquisa; pesquise de novo.";
    // A single deleted row is reported with the singular wording.
    QTest::newRow("web listing, one row deleted")
        << "Image34" << "REL_HTML.HTML" << "(Todos)" << "" << 300 << "DELETE FROM TRL170 WHERE rowid = 150;"
        << "1 registro foi alterado ou excluído por outro programa desde a pesquisa; pesquise de novo.";
}

void TstSearchPage::exportRefusesAChangedResult()
{
    QFETCH(QString, tileName);
    QFETCH(QString, file);
    QFETCH(QString, fieldChoice);
    QFETCH(QString, filterText);
    QFETCH(int, shownRows);
    QFETCH(QString, change);
    QFETCH(QString, message);
    searchPesticides(fieldChoice, filterText);
    QCOMPARE(grid()->model()->rowCount(), shownRows);
    {
        // An earlier document, which the refused export must leave byte for byte.
        QFile earlier(m_work->file(file));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    // Row 3 is made current, so the check can tell the refusal did not walk the result.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(grid()->model()->index(3, 0)).center());
    QCOMPARE(m_store->searchQuery().currentRow(), 3);

    // The change goes through the work folder's own connection, as another program's would.
    m_work->exec(change);
    QCOMPARE(exportWith(qPrintable(tileName), file), QByteArray("antes\r\n"));
    // Exactly one error box is shown, with the count of changed rows.
    QCOMPARE(m_messages->shownErrors(), QStringList{message});
    QVERIFY(m_opener->opened.isEmpty());
    // The refusal leaves row 3 current in both the query and the grid.
    QCOMPARE(m_store->searchQuery().currentRow(), 3);
    QCOMPARE(grid()->currentIndex().row(), 3);

    // Clearing the fake's list lets the second export's check start from no errors.
    m_messages->errors.clear();
    // The same search again now lists only what the change left, and its export is written and
    // opened.
    choice()->setEditText(fieldChoice);
    QTest::keyClicks(filter(), filterText);
    QTest::mouseClick(tile("Image31"), Qt::LeftButton);
    const QByteArray written = exportWith(qPrintable(tileName), file);
    QVERIFY(m_messages->errors.isEmpty());
    QCOMPARE(m_opener->opened, QStringList{file});
    const int rows = grid()->model()->rowCount();
    QVERIFY(rows < shownRows);
    // One line per row after the headings (two table rows with their cells in the listing), none blank.
    if (file.endsWith(QLatin1String(".CSV"))) {
        // CSV: the heading line plus one CRLF line per row, and no line that starts with empty
        // cells.
        QCOMPARE(written.count("\r\n"), 1 + rows);
        QVERIFY(!written.contains("\r\n;;;;"));
    } else {
        // Listing: one <tr> for the headings plus one per row.
        QCOMPARE(written.count("<tr>"), 1 + rows);
    }
}

// What leaves the shown rows where the search puts them (changes to other tables, to values the
// search neither finds nor orders by, rows added) exports as a new search would: the same bytes.
void TstSearchPage::exportOfAnUnharmedResult_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("bytesChange"); // else the export is the one before the change
    // Only a change to the shown rows' values (FORDES on every fifth rowid) must change the bytes;
    // nothing, another table or added rows leave the export identical.
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("another table") << "UPDATE TRL140 SET ESTSAC = 41 WHERE CODTAL = 'T02';" << false;
    QTest::newRow("rows added")
        << "INSERT INTO TRL170 (CODSFR, DATAPL, DESDEF) VALUES ('2024/25', '2024-10-01', 'Novo'), ('2001/02', NULL, 'Novo');"
        << false;
    QTest::newRow("values in place") << "UPDATE TRL170 SET FORDES = 'Agro Norte' WHERE rowid % 5 = 0;" << true;
}

void TstSearchPage::exportOfAnUnharmedResult()
{
    QFETCH(QString, change);
    QFETCH(bool, bytesChange);
    searchPesticides(QStringLiteral("(Todos)"), QString());
    // 301 lines: the headings and the 300 rows.
    const QByteArray before = exportWith("Image32", QStringLiteral("REL_EXCEL.CSV"));
    QCOMPARE(before.count("\r\n"), 301);

    m_work->exec(change);
    const QByteArray after = exportWith("Image32", QStringLiteral("REL_EXCEL.CSV"));
    QVERIFY(m_messages->errors.isEmpty());
    // Both exports were written and opened, with no error box.
    QCOMPARE(m_opener->opened.size(), 2);
    QCOMPARE(after != before, bytesChange);
    // Each export walks to the last of the 300 rows.
    QCOMPARE(m_store->searchQuery().currentRow(), 299); // the export walked the result
    if (bytesChange) {
        // rowid % 5 = 0 hits 60 of the 300 rows, so Agro Norte appears 60 times.
        QCOMPARE(after.count("Agro Norte"), 60);
        // A new search exports exactly the bytes that the export after the change wrote.
        QTest::mouseClick(tile("Image31"), Qt::LeftButton);
        QCOMPARE(exportWith("Image32", QStringLiteral("REL_EXCEL.CSV")), after);
    }
}

// A cell and its tooltip paint the beginning of a long history description; the export writes it whole.
void TstSearchPage::longDescriptionIsShownShortAndExportedWhole()
{
    // The description is far longer than the cell shows: Lagarta followed by 200000 letters.
    const QString description = QStringLiteral("Lagarta ") + QString(200000, QLatin1Char('l'));
    m_work->exec(QStringLiteral("INSERT INTO TRL085 VALUES ('T01', '2024-03-05', 'Praga', '%1');").arg(description));
    start(QStringLiteral("THistorico"));
    const QModelIndex cell = grid()->model()->index(0, 3);
    // The cell's display and tooltip both carry the first ResultModel::shownLength characters
    // followed by an ellipsis.
    const QString shown = description.left(ResultModel::shownLength) + QChar(0x2026);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), shown);
    // Painting the cell with this long text must not disturb the export that follows.
    grid()->repaint();
    QTest::mouseClick(tile("Image32"), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting()); // written off the window's thread
    // The whole description is the last field of the only row, so the file ends with it and CRLF.
    QVERIFY(m_work->read(QStringLiteral("REL_EXCEL.CSV")).endsWith(description.toLatin1() + "\r\n"));
}

// A big farm's export shows its progress (the file, the rows done of the result's) and the window
// stays the person's; Cancelar leaves the earlier file byte for byte, opens nothing, says nothing
// and leaves the result's row. Exported again, the file is what the window's own walk of its
// result writes.
void TstSearchPage::cancelKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("tileName");
    QTest::addColumn<QString>("file");
    // Each context is tried with both tiles, since the two contexts read different tables.
    QTest::newRow("pesticides, spreadsheet") << "TDefensivo" << "Image32" << "REL_EXCEL.CSV";
    QTest::newRow("pesticides, web listing") << "TDefensivo" << "Image34" << "REL_HTML.HTML";
    QTest::newRow("history, spreadsheet") << "THistorico" << "Image32" << "REL_EXCEL.CSV";
    QTest::newRow("history, web listing") << "THistorico" << "Image34" << "REL_HTML.HTML";
}

void TstSearchPage::cancelKeepsTheEarlierFile()
{
    QFETCH(QString, context);
    QFETCH(QString, tileName);
    QFETCH(QString, file);
    // Large enough that the export is still writing when the first write is held.
    const int rows = 30000;
    // TRL170 gets plots T00001 to T30000. TRL085 gets plot printf('T%05d', i / 2), so only i =
    // 30000 gives T15000, the last row in first-column order. This is the rows / 2 value the
    // history check reads.
    m_work->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO TRL170 (CODSFR, DATAPL, CODTAL, DESCUL, TRADEF, DESDEF, NRSAPL, SITPLA, FORDES) "
        "SELECT '2024/25', date('2024-09-01', '+' || (i % 90) || ' days'), printf('T%05d', i), 'Soja', "
        "'Fungicida', 'Produto ' || i, i % 4, 'Comprado', 'Agro São João' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO TRL085 SELECT printf('T%05d', i / 2), date('2024-03-01', '+' || (i % 30) || ' days'), "
        "'Praga', 'Lagarta ' || i FROM n;").arg(rows));
    start(context);
    QCOMPARE(grid()->model()->rowCount(), rows);
    {
        QFile earlier(m_work->file(file));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    // The folder's files before the export, to show that a cancel leaves no extra file behind.
    const QStringList filesBefore = QDir(m_work->path()).entryList(QDir::Files);
    // Row 2 is made current, to see that the cancel keeps it.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(grid()->model()->index(2, 0)).center());
    QCOMPARE(m_store->searchQuery().currentRow(), 2);
    {
        HeldAtFirstWrite disk;
        QTest::mouseClick(tile(qPrintable(tileName)), Qt::LeftButton);
        // The worker has reached its first write and is now blocked there.
        QVERIFY(disk.waitUntilHeld());
        // The document was created off the window's thread.
        QVERIFY(!disk.madeOnWindowThread);
        auto *dialog = m_page->findChild<QProgressDialog *>(QStringLiteral("ProgressoPesquisa"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // By the first write some rows have been composed, so the dialog counts more than zero out
        // of the result's rows.
        QTRY_VERIFY(dialog->value() > 0);
        QCOMPARE(dialog->maximum(), rows);
        const QString said = dialog->labelText();
        // The label names the file and the count done of the total, matching the bar's value and
        // maximum.
        QVERIFY2(said.startsWith(QStringLiteral("Gravando \"%1\": %2 de %3 registros").arg(file).arg(dialog->value()).arg(rows)),
                 qPrintable(said));
        // The window reads its own result meanwhile, far from the rows it had read.
        const bool history = context == QLatin1String("THistorico");
        // While the export is held, the grid's model answers for its last row, 29999.
        QCOMPARE(grid()->model()->index(rows - 1, 0).data().toString(),
                 history ? QStringLiteral("T%1").arg(rows / 2) : QStringLiteral("2024/25"));
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        // Cancel is pressed while the worker is still held. Releasing afterwards lets it resume
        // and find the cancel before anything is committed.
        QTest::mouseClick(cancel, Qt::LeftButton);
        disk.release();
        QTRY_VERIFY(!m_page->isExporting());
    }
    // A cancel shows no error and opens nothing; the earlier file, the folder's file list and row
    // 2 stay as they were, and the dialog is gone.
    QCOMPARE(m_messages->errors, QStringList());
    QVERIFY(m_opener->opened.isEmpty());
    QCOMPARE(m_work->read(file), QByteArray("antes\r\n"));
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), filesBefore);
    QVERIFY(!m_page->findChild<QProgressDialog *>(QStringLiteral("ProgressoPesquisa")));
    QCOMPARE(m_store->searchQuery().currentRow(), 2);

    // A second export, this time not held, runs to the end and leaves the last row current.
    QTest::mouseClick(tile(qPrintable(tileName)), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isExporting());
    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{file});
    QCOMPARE(m_store->searchQuery().currentRow(), rows - 1);
    // The expected bytes come from SearchExport composing the same context on the window's own
    // store. The lines are joined with CRLF, given a trailing CRLF and converted with
    // toWindows1252, as in the file.
    LineBuffer own;
    SearchExport exporter(*m_store);
    if (file.endsWith(QLatin1String(".CSV")))
        exporter.composeCsv(*findSearchContext(context), own);
    else
        exporter.composeHtml(*findSearchContext(context), own);
    QVERIFY(m_work->read(file) == document::toWindows1252(own.lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// Another program writes after the click, before the worker reads a row: the window does not put
// that document in place but exports again, checking the rows: deleted ones are refused with the
// earlier file kept; added ones change nothing, the file is what the window's own walk writes.
void TstSearchPage::resultChangedAsTheExportBegins_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal"); // empty: written
    // Three deleted rows are refused with the message for 3; added rows are written like the
    // window's own composition.
    QTest::newRow("rows deleted") << "DELETE FROM TRL170 WHERE rowid IN (3, 5, 7);"
                                  << messages::resultChangedElsewhere(3);
    QTest::newRow("rows added")
        << "INSERT INTO TRL170 (CODSFR, DATAPL, DESDEF) VALUES ('2024/25', '2024-10-01', 'Novo'), ('2001/02', NULL, 'Novo');"
        << "";
}

void TstSearchPage::resultChangedAsTheExportBegins()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    searchPesticides(QStringLiteral("(Todos)"), QString());
    LineBuffer own;
    // Composed before any change, so the added rows case can be compared with the file.
    SearchExport(*m_store).composeCsv(*findSearchContext(QStringLiteral("TDefensivo")), own);
    // Row 0 is made current, so a refusal can be seen keeping it and a write can be seen moving to
    // row 299.
    m_store->searchQuery().first();
    {
        QFile earlier(m_work->file(QStringLiteral("REL_EXCEL.CSV")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    {
        // Held at the first open, before the worker has read a row, so the change below lands
        // between the click and the reading.
        HeldAtFirstWrite disk(HeldAtFirstWrite::Open);
        QTest::mouseClick(tile("Image32"), Qt::LeftButton);
        QVERIFY(disk.waitUntilHeld());
        // The other connection's change is made while the worker waits.
        m_work->exec(change);
        disk.release();
        QTRY_VERIFY(!m_page->isExporting());
    }
    if (!refusal.isEmpty()) {
        // The refusal's text appears in exactly one error box; nothing is opened, the earlier file
        // stays, and row 0 stays current.
        QCOMPARE(m_messages->shownErrors(), QStringList{errorBoxText(refusal)});
        QVERIFY(m_opener->opened.isEmpty());
        QCOMPARE(m_work->read(QStringLiteral("REL_EXCEL.CSV")), QByteArray("antes\r\n"));
        QCOMPARE(m_store->searchQuery().currentRow(), 0);
        return;
    }
    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_EXCEL.CSV"});
    // Added rows do not alter the document: it equals the composition made before the change, and
    // the walk ends on row 299.
    QVERIFY(m_work->read(QStringLiteral("REL_EXCEL.CSV"))
            == document::toWindows1252(own.lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    QCOMPARE(m_store->searchQuery().currentRow(), 299);
}

// QTEST_MAIN creates the QApplication that the widgets and event loops here need, then runs every
// test function.
QTEST_MAIN(TstSearchPage)
#include "tst_searchpage.moc"
