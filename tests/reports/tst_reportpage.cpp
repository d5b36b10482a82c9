/*
 * Drives the report page as a user does, by mouse and keyboard, and checks its captions, filter
 * lists, indicators and description, and what its generate tiles write, open and report. init
 * gives each test a fresh work folder with seeded tables, a Brazilian Portuguese locale, and fake
 * opener and message services whose records the tests read back. Each test opens the store and
 * builds the page itself, so it can change the tables first; cleanup drops the page, store, locale
 * and folder in that order. PDF tests click "GerarPdf" and then wait, with events running, until
 * the page stops generating, because that work runs on another thread. Results are compared with
 * the synchronous generateReport and generateReportPdf calls and, for PDFs, with what pdfinfo and
 * pdftotext read.
 */
#include "fakes.h"
#include "../documents/failingdocuments.h"
#include "fixture.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "reports/reportpage.h"
#include "reports/reportprint.h"
#include "core/messages.h"
#include "core/services.h"
#include "store/store.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace terral;

namespace {

// A pick with the keyboard, as the user makes it: the list's own arrow keys choose the item.
void pick(QComboBox *list, const QString &text)
{
    // findText gives -1 when the text is absent, and the check also needs a second item, because
    // the pick starts from a neighbour of the target.
    const int i = list->findText(text);
    QVERIFY2(i >= 0 && list->count() > 1, qPrintable(text));
    // The list is first set to the item next to the target, so that a single arrow key lands on
    // it. Target at index 0: start at 1 and press Up. Target at 3: start at 2 and press Down.
    list->setCurrentIndex(i > 0 ? i - 1 : 1);
    // The change arrives through the combo box's own key handling, so the page reacts as it does
    // to a real pick.
    QTest::keyClick(list, i > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(list->currentText(), text);
}

// Documents saved to the disk, the first write made off the window's thread held until the test
// lets it go: the worker is then surely still at work, however fast the machine. A write on the
// window's thread is only noted (holding it there would hang the test).
class HeldDocuments : public testsupport::DocumentStorageWrapper
{
public:
    // Lets a held worker go even when a check fails and the test leaves the scope early, so the
    // worker never blocks forever on m_go.
    ~HeldDocuments() override { release(); }
    // Every file the page creates is the disk file wrapped in File, so writes still reach the
    // disk, only delayed.
    std::unique_ptr<DocumentFile> create(const QString &fileName) override
    {
        return std::make_unique<File>(*this, diskFile(fileName));
    }
    // Waits (without the window's events) until the worker's first write is held.
    bool waitUntilHeld() { return m_held.tryAcquire(1, 120000); }
    // m_released makes a second call a no-op, so m_go gets at most one permit even when the test
    // and the destructor both release.
    void release()
    {
        if (!m_released.exchange(true))
            m_go.release();
    }
    // Set from whichever thread writes and read by the test, hence atomic.
    std::atomic<bool> writtenOnWindowThread{false};

private:
    class File : public testsupport::ForwardingDocumentFile
    {
    public:
        File(HeldDocuments &owner, std::unique_ptr<DocumentFile> disk)
            : ForwardingDocumentFile(std::move(disk)), m_owner(owner)
        {
        }
        bool write(const char *data, qint64 size) override
        {
            // Writes on the application's thread are only recorded: blocking there would stop the
            // event loop that the test itself runs on.
            if (QThread::currentThread() == qApp->thread()) {
                m_owner.writtenOnWindowThread = true;
            } else if (!m_owner.m_holding.exchange(true)) {
                // Tells waitUntilHeld that the worker has arrived, then blocks the worker until
                // release() adds a permit to m_go.
                m_owner.m_held.release();
                m_owner.m_go.acquire();
            }
            // The write reaches the disk only after any hold, so a held worker has written nothing
            // of this call yet.
            return ForwardingDocumentFile::write(data, size);
        }

    private:
        HeldDocuments &m_owner;
    };

    // Both semaphores start with no permits: m_held counts the arrival of the worker, and m_go the
    // permission to go on.
    QSemaphore m_held, m_go;
    std::atomic<bool> m_holding{false}, m_released{false};
};

struct Run {
    // -1 is what a run that never finished or never started reports.
    int exit = -1;
    QString out;
};

// Runs a command-line tool and collects its exit code and standard output; standard error is not
// read.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A program that cannot start also makes waitForFinished return false, so both cases give exit
    // -1 and empty output.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// The page count and the text of a PDF, as poppler reads them.
struct PdfRead {
    int pages = 0;
    QString text;
};

// Runs pdfinfo for the page count and pdftotext for the text of the whole document.
PdfRead readPdf(const QString &file)
{
    const Run info = run(QStringLiteral("pdfinfo"), {file});
    // MultilineOption lets ^ and $ anchor on each line of pdfinfo's report. A line "Pages:
    // 3" gives 3.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages: +(\\d+)$"), QRegularExpression::MultilineOption).match(info.out);
    // The page count is -1 when pdfinfo failed or printed no Pages line. "-layout" keeps the
    // text's columns, and "-" sends it to standard output.
    return {info.exit == 0 && pages.hasMatch() ? pages.captured(1).toInt() : -1,
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}).out};
}

// The texts of a list's items in list order, for comparing whole lists at once.
QStringList items(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

class TestReportPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captions_data();
    void captions();
    void entryFillsTheFilters();
    void emptyListsStillGenerate();
    void pickShowsTheKind_data();
    void pickShowsTheKind();
    void typingPicksNothing();
    void typedFiltersAreUsedAsTyped_data();
    void typedFiltersAreUsedAsTyped();
    void typedKindInAnotherCaseComposesNothing_data();
    void typedKindInAnotherCaseComposesNothing();
    void generateEmptiesTheFilters();
    void failureKeepsTheFilters();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void pdfButton_data();
    void pdfButton();
    void failedPdfSaveIsReported_data();
    void failedPdfSaveIsReported();
    void pdfOffTheWindowThread();
    void cancelKeepsTheEarlierPdf();
    void pdfRefusalIsShown();
    void noPlantingIsSaid_data();
    void noPlantingIsSaid();
    void backTile();
    void keyboardRunsTheTiles();

private:
    // Looks a control up by object name among the page's descendants; a missing name stops the
    // whole run through qFatal.
    template <typename T>
    T *child(const char *name)
    {
        T *w = m_page->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Whether each of the four "<<" labels would show once the page shows, even when the page
    // itself is hidden.
    QList<bool> indicators();
    void showActive();
    // Clicks into the list, selects its text and types over it, ending with the key (0: none).
    void typeInto(QComboBox *list, const QString &text, int endKey);
    // The person waits, the window's events running, until the PDF is done or stopped.
    void waitForPdf() { QTRY_VERIFY_WITH_TIMEOUT(!m_page->isGeneratingPdf(), 300000); }
    QProgressDialog *pdfProgress() { return m_page->findChild<QProgressDialog *>(); }
    // Enough plantings in 2023/24 for a "Resultado da Safra" of several pages.
    void addPlantings(int count);
    QStringList description() { return child<QPlainTextEdit>("Memo2")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // Destroyed in cleanup in the reverse order of their creation.
    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<ReportPage> m_page;
    // The objects are handed to services() in init; the test keeps these pointers only to read
    // back what was opened and what was said.
    testsupport::FakeOpener *m_opener = nullptr;
    testsupport::FakeMessages *m_messages = nullptr;
};

void TestReportPage::init()
{
    // A new folder for each test, so every test starts from the same tables and no earlier REL_*
    // file.
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    // Installed before any page exists, so every open and every message box of the test goes to
    // the fakes.
    m_opener = new testsupport::FakeOpener;
    services().opener.reset(m_opener);
    m_messages = new testsupport::FakeMessages;
    services().messages.reset(m_messages);
    // Stored out of order: the lists keep the tables' order.
    m_work->exec("INSERT INTO TRL100 VALUES ('2024/25'); INSERT INTO TRL100 VALUES ('2023/24');"
                 "INSERT INTO TRL080 (CODTAL) VALUES ('T02'); INSERT INTO TRL080 (CODTAL) VALUES ('T01');"
                 "INSERT INTO TRL090 VALUES ('Soja'); INSERT INTO TRL090 VALUES ('Milho');"
                 "INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0);"
                 "INSERT INTO TRL140 VALUES ('2024/25','2024-09-15','T02','Milho','2025-02-20',10.0,5.0);");
}

void TestReportPage::cleanup()
{
    // The page holds a reference to the store it was built on, so it goes first.
    m_page.reset();
    m_store.reset();
    m_locale.reset();
    m_work.reset();
}

QList<bool> TestReportPage::indicators()
{
    QList<bool> shown;
    // The names follow the left-to-right order of the filters, so the fourth flag belongs to the
    // supplier's indicator.
    for (const char *name : {"L_Ind1", "L_Ind2", "L_Ind3", "L_Ind4"})
        shown << child<QLabel>(name)->isVisibleTo(m_page.get());
    return shown;
}

void TestReportPage::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // a label's caption, else the control's hint

    // Each row names a control and the text it must show.
    QTest::newRow("heading") << "Label143" << "Relatórios Gerais";
    QTest::newRow("product") << "Label144" << "TERRAL - Planejamento de Safra";
    QTest::newRow("first step") << "Label145" << "1o Passo - Selecionar o Relatório";
    QTest::newRow("report caption") << "Label147" << "Relatório";
    QTest::newRow("second step") << "Label148" << "2o Passo - Preencha os campos de Filtro";
    QTest::newRow("season") << "Label149" << "Safra";
    QTest::newRow("plot") << "Label150" << "Talhão";
    QTest::newRow("crop") << "Label151" << "Cultura";
    QTest::newRow("supplier") << "Label153" << "Fornecedor";
    for (const char *indicator : {"L_Ind1", "L_Ind2", "L_Ind3", "L_Ind4"})
        QTest::newRow(indicator) << indicator << "<<";
    QTest::newRow("generate caption") << "Label155" << "Gerar Relatório";
    QTest::newRow("generate hint") << "Panel29" << "Gerar Relatório conforme filtros";
    QTest::newRow("pdf caption") << "LabelGerarPdf" << "Gerar PDF";
    QTest::newRow("pdf hint") << "GerarPdf" << "Gerar o relatório em PDF, em folhas A4, conforme filtros";
    QTest::newRow("back caption") << "Label146" << "Voltar";
    QTest::newRow("back hint") << "Panel28" << "Volta ao Fluxo do Processo";
}

void TestReportPage::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    const QWidget *w = child<QWidget>(qPrintable(name));
    const auto *label = qobject_cast<const QLabel *>(w);
    // A label that shows a picture is checked by its tooltip, as are the controls that are not
    // labels.
    QCOMPARE(label && label->pixmap().isNull() ? label->text() : w->toolTip(), text);
}

void TestReportPage::entryFillsTheFilters()
{
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    // Before enter() no kind is applied, so no indicator shows.
    QCOMPARE(indicators(), (QList<bool>{false, false, false, false}));
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::fieldResult);
    child<QLineEdit>("Edit2")->setText(QStringLiteral("Coop"));

    // Entering twice must give the same state: the lists are filled anew rather than appended to,
    // since the items are compared exactly.
    for (int entry = 0; entry < 2; ++entry) {
        m_page->enter();
        // enter() resets the kind to the list's first item, whatever was picked before.
        QCOMPARE(child<QComboBox>("ComboBox_Rel")->currentText(), reportkind::seasonPlan);
        QCOMPARE(child<QComboBox>("ComboBox_Rel")->currentIndex(), 0);
        QCOMPARE(indicators(), (QList<bool>{true, true, true, false}));
        QCOMPARE(description(), findReportKind(reportkind::seasonPlan)->description);
        QCOMPARE(items(child<QComboBox>("Combo_Safra_rel")), (QStringList{"2024/25", "2023/24"}));
        QCOMPARE(items(child<QComboBox>("Combo_Talhao_rel")), (QStringList{"T02", "T01"}));
        QCOMPARE(items(child<QComboBox>("Combo_Cultura_rel")), (QStringList{"Soja", "Milho"}));
        for (const char *name : {"Combo_Safra_rel", "Combo_Talhao_rel", "Combo_Cultura_rel"})
            QCOMPARE(child<QComboBox>(name)->currentText(), QString());
        // The supplier's text survives entry, unlike the three list filters.
        QCOMPARE(child<QLineEdit>("Edit2")->text(), QStringLiteral("Coop"));
    }
    // The walk leaves the shared cursors on their last rows.
    QCOMPARE(m_store->table("TRL100").currentRow(), 1);
    QCOMPARE(m_store->table("TRL090").currentRow(), 1);
}

// Nothing to choose from: the lists stay without items and the report runs unfiltered.
void TestReportPage::emptyListsStillGenerate()
{
    // The plantings in TRL140 stay, so the report still has rows to show.
    m_work->exec("DELETE FROM TRL100; DELETE FROM TRL080; DELETE FROM TRL090;");
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    for (const char *name : {"Combo_Safra_rel", "Combo_Talhao_rel", "Combo_Cultura_rel"}) {
        QCOMPARE(child<QComboBox>(name)->count(), 0);
        QCOMPARE(child<QComboBox>(name)->currentText(), QString());
    }
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::fieldResult);

    // Panel29 is the "Gerar Relatório" tile, which writes the web report.
    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_HTML.HTML"});
    const QByteArray html = m_work->read("REL_HTML.HTML");
    // With no filter, both seasons' plantings appear.
    QVERIFY(html.contains("2023/24"));
    QVERIFY(html.contains("2024/25"));
}

void TestReportPage::pickShowsTheKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<bool>>("shown");
    const QList<bool> three{true, true, true, false}, four{true, true, true, true};
    // One row per report kind; kinds that use a supplier show the fourth indicator too.
    for (const ReportKind &k : reportKinds())
        QTest::newRow(k.name.toUtf8()) << k.name << (k.usesSupplier ? four : three);
}

void TestReportPage::pickShowsTheKind()
{
    QFETCH(QString, kind);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->enter();
    auto *list = child<QComboBox>("ComboBox_Rel");
    // Start from a kind with other indicators, so the pick has something to change.
    pick(list, kind == reportkind::seedRequest ? reportkind::fieldResult : reportkind::seedRequest);
    pick(list, kind);
    // QTEST compares the result with the row's "shown" column.
    QTEST(indicators(), "shown");
    QCOMPARE(description(), findReportKind(kind)->description);
}

void TestReportPage::typingPicksNothing()
{
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->enter();
    auto *list = child<QComboBox>("ComboBox_Rel");
    // Typing replaces the edit's text without a pick through the list.
    list->lineEdit()->clear();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("Resultado da Lavoura"));
    // The typed text equals an item exactly, so the current text is that kind.
    QCOMPARE(list->currentText(), reportkind::fieldResult);
    QCOMPARE(indicators(), (QList<bool>{true, true, true, false}));

    // Picking a filter only re-applies the kind in the list, here a typed text that is none.
    list->lineEdit()->clear();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("xyz"));
    // The typed "xyz" matches no kind, so re-applying it hides all four indicators and clears the
    // description.
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));
    QCOMPARE(indicators(), (QList<bool>{false, false, false, false}));
    QCOMPARE(description(), QStringList());
}

void TestReportPage::showActive()
{
    m_page->show();
    // Key clicks reach the widget with focus only when the window is active.
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestReportPage::typeInto(QComboBox *list, const QString &text, int endKey)
{
    // The click gives the list's edit the focus, and Ctrl+A selects any earlier text so that the
    // typing replaces it.
    QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
    QTest::keyClick(list->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(list->lineEdit(), text);
    if (endKey)
        QTest::keyClick(list->lineEdit(), Qt::Key(endKey));
}

// A typed filter is the text matched, as terral-cli takes it: "2" is "%2%", never an item that
// begins with it.
void TestReportPage::typedFiltersAreUsedAsTyped_data()
{
    QTest::addColumn<QString>("season");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("crop");
    QTest::addColumn<int>("endKey");
    QTest::addColumn<QList<QByteArray>>("listed"); // what the document must hold
    // Each value in "listed" must appear in the document; absent seasons are not checked.
    const QList<QByteArray> both{"2023/24", "2024/25"};
    QTest::newRow("beginning of a season") << "2" << "" << "" << 0 << both;
    QTest::newRow("beginning of a season, Return") << "2" << "" << "" << int(Qt::Key_Return) << both;
    QTest::newRow("beginning of a season, Tab") << "2" << "" << "" << int(Qt::Key_Tab) << both;
    QTest::newRow("beginning of a plot, Tab") << "" << "T0" << "" << int(Qt::Key_Tab) << both;
    // "milho" matches only the Milho planting, which is in 2024/25, so matching ignores letter
    // case.
    QTest::newRow("crop in another case, Return") << "" << "" << "milho" << int(Qt::Key_Return)
                                                  << QList<QByteArray>{"2024/25"};
    // "02" is inside both "2023/24" and "2024/25", "T" is in both plots and "o" is in both crops,
    // so both seasons stay.
    QTest::newRow("all three") << "02" << "T" << "o" << int(Qt::Key_Return) << both;
}

void TestReportPage::typedFiltersAreUsedAsTyped()
{
    QFETCH(QString, season);
    QFETCH(QString, plot);
    QFETCH(QString, crop);
    QFETCH(int, endKey);
    QFETCH(QList<QByteArray>, listed);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::fieldResult);
    const struct {
        const char *list;
        QString text;
    } typed[] = {{"Combo_Safra_rel", season}, {"Combo_Talhao_rel", plot}, {"Combo_Cultura_rel", crop}};
    // Empty columns are skipped, so those lists stay empty and do not filter.
    for (const auto &t : typed) {
        if (t.text.isEmpty())
            continue;
        typeInto(child<QComboBox>(t.list), t.text, endKey);
        // Neither Return nor Tab completes the text to an item: "2" stays "2".
        QCOMPARE(child<QComboBox>(t.list)->currentText(), t.text);
    }

    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    QCOMPARE(m_messages->errors, QStringList());
    const QByteArray shown = m_work->read("REL_HTML.HTML");
    for (const QByteArray &listedSeason : listed)
        QVERIFY2(shown.contains(listedSeason), listedSeason.constData());
    // The same filters, with an empty supplier, given straight to the generator, which rewrites
    // REL_HTML.HTML without opening it. Equal bytes show the page passed the typed texts
    // unchanged.
    generateReport(*m_store, reportkind::fieldResult, {season, plot, crop, QString()}, OpenDocument::No);
    QCOMPARE(shown, m_work->read("REL_HTML.HTML"));
}

// The kind is recognised by its exact text: typed in another letter case it composes nothing,
// however the typing ends.
void TestReportPage::typedKindInAnotherCaseComposesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("endKey");
    QTest::newRow("lower case, Return") << "resultado da lavoura" << int(Qt::Key_Return);
    QTest::newRow("lower case, Tab") << "resultado da lavoura" << int(Qt::Key_Tab);
    QTest::newRow("upper case, straight to the button") << "PLANEJAMENTO DA SAFRA" << 0;
    QTest::newRow("beginning of a kind, Return") << "Solicita" << int(Qt::Key_Return);
}

void TestReportPage::typedKindInAnotherCaseComposesNothing()
{
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    auto *kind = child<QComboBox>("ComboBox_Rel");
    typeInto(kind, typed, endKey);
    // The typed text stays as typed; it is not completed to a kind.
    QCOMPARE(kind->currentText(), typed);

    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_HTML.HTML"});
    // No kind matched, so the written document holds only a line break. It is still opened, and no
    // error is shown.
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("\r\n"));
    // Generating leaves the kind list's text as typed.
    QCOMPARE(kind->currentText(), typed);
}

void TestReportPage::generateEmptiesTheFilters()
{
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::fieldResult);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));
    // Lower case and partial, "soj" filters the crop as typed; the season filter alone already
    // drops 2024/25.
    QTest::keyClicks(child<QComboBox>("Combo_Cultura_rel")->lineEdit(), QStringLiteral("soj"));
    child<QLineEdit>("Edit2")->setText(QStringLiteral("Coop"));

    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_HTML.HTML"});
    const QByteArray html = m_work->read("REL_HTML.HTML");
    // The document carries the heading of the picked kind.
    QVERIFY(html.contains("RELAT\xD3RIO RESULTADO DE LAVOURAS\r\n"));
    QVERIFY(html.contains("2023/24"));
    QVERIFY(!html.contains("2024/25"));
    // The report ends with its closed table and a blank line.
    QVERIFY(html.endsWith("</table>\r\n\r\n"));
    // After a successful report each filter is emptied to index -1 but keeps its two items.
    for (const char *name : {"Combo_Safra_rel", "Combo_Talhao_rel", "Combo_Cultura_rel"}) {
        QCOMPARE(child<QComboBox>(name)->currentText(), QString());
        QCOMPARE(child<QComboBox>(name)->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(name)->count(), 2);
    }
    // Only the three lists are emptied: the supplier, the kind and its description stay.
    QCOMPARE(child<QLineEdit>("Edit2")->text(), QStringLiteral("Coop"));
    QCOMPARE(child<QComboBox>("ComboBox_Rel")->currentText(), reportkind::fieldResult);
    QCOMPARE(description(), findReportKind(reportkind::fieldResult)->description);
}

void TestReportPage::failureKeepsTheFilters()
{
    // A 2023/24 planting whose sixth value is NULL; the report quotes that value as ''.
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-10-01','T02','Milho','2024-02-20',NULL,50.0)");
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    // No kind is picked, so the kind set by enter() is used, and the season filter keeps the bad
    // row in.
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));

    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    QCOMPARE(m_messages->errors,
             QStringList{QStringLiteral("O relatório parou: o valor '' da coluna ESTSAC da tabela TRL140 não é um número "
                                        "(safra 2023/24, talhão T02, cultura Milho). Corrija o registro e gere o "
                                        "relatório de novo.")});
    QCOMPARE(m_opener->opened, QStringList());
    // On refusal no REL_HTML.HTML is written at all, since the folder started without one.
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QStringLiteral("2023/24"));
}

// A small supply request sits whole in the file's buffer: a disk that fails its flush or its sync
// gives one error box, opens nothing, keeps the earlier document and the filters.
void TestReportPage::failedSaveIsReported_data()
{
    // Which step of saving fails, and the errno value that step reports.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::newRow("full at the flush") << int(FailingDocuments::Flush) << ENOSPC;
    QTest::newRow("I/O error at the sync") << int(FailingDocuments::Sync) << EIO;
    QTest::newRow("I/O error at the rename") << int(FailingDocuments::Commit) << EIO;
}

void TestReportPage::failedSaveIsReported()
{
    QFETCH(int, step);
    QFETCH(int, error);
    {
        // The inner scope closes the file, so the earlier document is on disk before the page is
        // built.
        QFile earlier(m_work->file("REL_HTML.HTML"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::seedRequest);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));

    // Constructed before the click and kept until the end of the test, so the page's save meets
    // the failing step.
    FailingDocuments disk(FailingDocuments::Step(step), error);
    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);

    const QString full = QFileInfo(m_work->file("REL_HTML.HTML")).absoluteFilePath();
    // The error text carries the absolute path and the system's text for the errno value, decoded
    // in the local 8-bit encoding.
    QCOMPARE(m_messages->errors, QStringList{QStringLiteral("Cannot create file \"%1\". %2")
                                       .arg(full, QString::fromLocal8Bit(std::strerror(error)))});
    QCOMPARE(m_opener->opened, QStringList());
    // The earlier document is untouched, byte for byte.
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("antes\r\n"));
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QStringLiteral("2023/24"));
}

// Every kind, clicked as the user clicks: an A4 PDF of the picked kind and filters, opened; the
// web page is not touched; the filters are emptied as "Gerar Relatório" empties them.
void TestReportPage::pdfButton_data()
{
    QTest::addColumn<QString>("kind");
    // One row for each report kind.
    for (const ReportKind &k : reportKinds())
        QTest::newRow(k.name.toUtf8()) << k.name;
}

void TestReportPage::pdfButton()
{
    QFETCH(QString, kind);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), kind);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));

    QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
    // The PDF is laid out on another thread, so the checks wait for it to finish.
    waitForPdf();

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_RELATORIO.PDF"});
    const QByteArray pdf = m_work->read("REL_RELATORIO.PDF");
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.contains("/MediaBox [0 0 842.000000 595.000000]")); // A4 landscape, in points
    QVERIFY(pdf.endsWith("%%EOF\n"));
    // The PDF tile does not write the web page.
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
    // A successful PDF empties the filters, while the kind stays picked.
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QString());
    QCOMPARE(child<QComboBox>("ComboBox_Rel")->currentText(), kind);
}

// The PDF goes to the disk as it is laid out: a disk full at any write, or failing its flush,
// sync or rename, gives one error box, opens nothing and keeps the earlier PDF and the filters.
void TestReportPage::failedPdfSaveIsReported_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    // A byte amount handed to FailingDocuments with the step; it is 0 in every row except the one
    // meant to fail after some pages are written.
    QTest::addColumn<qint64>("room");
    QTest::newRow("full at the first write") << int(FailingDocuments::Write) << ENOSPC << qint64(0);
    QTest::newRow("full after some pages") << int(FailingDocuments::Write) << ENOSPC << qint64(3000);
    QTest::newRow("full at the flush") << int(FailingDocuments::Flush) << ENOSPC << qint64(0);
    QTest::newRow("I/O error at the sync") << int(FailingDocuments::Sync) << EIO << qint64(0);
    QTest::newRow("I/O error at the rename") << int(FailingDocuments::Commit) << EIO << qint64(0);
}

void TestReportPage::failedPdfSaveIsReported()
{
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(qint64, room);
    {
        QFile earlier(m_work->file("REL_RELATORIO.PDF"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes");
    }
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    // seasonResult has enough in the seeded tables to reach several writes.
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::seasonResult);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));

    FailingDocuments disk(FailingDocuments::Step(step), error, room);
    QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
    waitForPdf();

    const QString full = QFileInfo(m_work->file("REL_RELATORIO.PDF")).absoluteFilePath();
    QCOMPARE(m_messages->errors, QStringList{QStringLiteral("Cannot create file \"%1\". %2")
                                       .arg(full, QString::fromLocal8Bit(std::strerror(error)))});
    QCOMPARE(m_opener->opened, QStringList());
    // The earlier PDF survives every failure, including the one after part of the new document was
    // written.
    QCOMPARE(m_work->read("REL_RELATORIO.PDF"), QByteArray("antes"));
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QStringLiteral("2023/24"));
}

void TestReportPage::addPlantings(int count)
{
    QString sql;
    const QDate first(2023, 9, 1);
    // Four plantings share each day; plots alternate T01/T02 and crops go in pairs. i=5 gives
    // 2023-09-02, T02, Soja, 15, 10, since 5/4=1, 1+5%2=2, 5%4=1 and 5+5%7=10.
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral("INSERT INTO TRL140 VALUES ('2023/24','%1','T0%2','%3','2024-02-20',%4,%5);")
                   .arg(first.addDays(i / 4).toString(Qt::ISODate))
                   .arg(1 + i % 2)
                   .arg(i % 4 < 2 ? QStringLiteral("Soja") : QStringLiteral("Milho"))
                   .arg(10 + i)
                   .arg(5 + i % 7);
    // Every statement ends with ';', so the whole batch runs in one exec.
    m_work->exec(sql.toUtf8());
}

// The click hands the work to a thread of its own: the window's events keep running (a timer
// ticks, the progress dialog shows "Gerando o PDF…" then the page count) while the PDF is laid out,
// the tiles that start a document or leave the page do nothing meanwhile, and the document is the
// one terral-cli's synchronous path writes, as poppler reads it.
void TestReportPage::pdfOffTheWindowThread()
{
    // 240 plantings over sixty days of 2023/24, so the PDF runs to at least three pages.
    addPlantings(240);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::seasonResult);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));
    // Counts how often the page asks to leave, to check the back tile while generating and after.
    QSignalSpy back(m_page.get(), &ReportPage::backRequested);

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // A zero-interval timer ticks whenever the event loop runs, so a rising count proves that the
    // window's events go on.
    timer.start(0);
    QStringList progress;
    {
        // The scope ends after the wait, so the holder outlives the whole run of the worker.
        HeldDocuments disk;
        QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
        // Straight after the click nothing has been written on the window's thread, so the writing
        // has left it.
        QVERIFY(!disk.writtenOnWindowThread);
        // Blocks without events until the worker sits at its first write; false after two minutes.
        QVERIFY(disk.waitUntilHeld());

        // The worker is held at its first write: the window goes on.
        QProgressDialog *dialog = pdfProgress();
        QVERIFY(dialog);
        // QTRY_ spins the event loop while it waits, so the dialog can appear.
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("Gerando o PDF…"));
        // Maximum 0 makes the bar a busy indicator.
        QCOMPARE(dialog->maximum(), 0); // busy: no page count yet
        const int before = ticks;
        QTRY_VERIFY(ticks > before);
        // While the PDF is generating, a second PDF click, the report tile and the back tile must
        // all do nothing.
        QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>("Image35"), Qt::LeftButton);
        QCOMPARE(back.count(), 0);
        QVERIFY(m_page->isGeneratingPdf());

        // Records the label each time the bar moves; the dialog as context ends the connection
        // with the dialog.
        connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged, dialog,
                [&progress, dialog] { progress << dialog->labelText(); });
        // Lets the held worker go on to write the whole document.
        disk.release();
        waitForPdf();
        QVERIFY(!disk.writtenOnWindowThread);
    }
    timer.stop();

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_RELATORIO.PDF"});
    // The progress dialog is gone once the work ends.
    QVERIFY(!pdfProgress());
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QString());
    QCOMPARE(QFileInfo(m_work->file(QStringLiteral("REL_HTML.HTML"))).exists(), false);
    QCOMPARE(back.count(), 0);
    // After the work ends, the back tile works again.
    QTest::mouseClick(child<QWidget>("Image35"), Qt::LeftButton);
    QCOMPARE(back.count(), 1);

    const PdfRead threaded = readPdf(m_work->file(QStringLiteral("REL_RELATORIO.PDF")));
    QVERIFY2(threaded.pages >= 3, qPrintable(QString::number(threaded.pages)));
    // Every page counts out of the total, so the last page reads "Página N de N".
    QVERIFY(threaded.text.contains(QStringLiteral("Página %1 de %1").arg(threaded.pages)));
    QVERIFY(!progress.isEmpty());
    // Each recorded label must name a page out of the final count.
    const QRegularExpression pageOf(QStringLiteral("^Gerando o PDF… página (\\d+) de %1$").arg(threaded.pages));
    for (const QString &shown : progress)
        QVERIFY2(pageOf.match(shown).hasMatch(), qPrintable(shown));

    // Moves the threaded file aside, so the direct run writes a new REL_RELATORIO.PDF instead of
    // replacing it.
    QVERIFY(QFile::rename(m_work->file(QStringLiteral("REL_RELATORIO.PDF")), m_work->file(QStringLiteral("threaded.pdf"))));
    QVERIFY(generateReportPdf(*m_store, reportkind::seasonResult, {QStringLiteral("2023/24"), {}, {}, {}},
                              OpenDocument::No));
    const PdfRead direct = readPdf(m_work->file(QStringLiteral("REL_RELATORIO.PDF")));
    // Page count and extracted text must match the synchronous run's.
    QCOMPARE(threaded.pages, direct.pages);
    QCOMPARE(threaded.text, direct.text);
}

// "Cancelar" on the dialog stops the work between pages: the earlier PDF stays byte for byte,
// nothing opens, no error shows, no piece of the new one is left, the filters stay and the tiles
// work again.
void TestReportPage::cancelKeepsTheEarlierPdf()
{
    addPlantings(240);
    {
        QFile earlier(m_work->file("REL_RELATORIO.PDF"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes");
    }
    // Taken after the earlier PDF exists, so an equal list later shows that no partial or
    // temporary file was left behind.
    const QStringList filesBefore = QDir(m_work->path()).entryList(QDir::Files);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::seasonResult);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));
    {
        HeldDocuments disk;
        QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
        QVERIFY(!disk.writtenOnWindowThread);
        QVERIFY(disk.waitUntilHeld());
        QProgressDialog *dialog = pdfProgress();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The cancel button is the dialog's only push button.
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        // The cancel comes while the worker is held; releasing it next lets the worker reach its
        // check between pages.
        QTest::mouseClick(cancel, Qt::LeftButton);
        disk.release();
        waitForPdf();
    }

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList());
    QVERIFY(!pdfProgress());
    QCOMPARE(m_work->read("REL_RELATORIO.PDF"), QByteArray("antes"));
    // The folder holds exactly the files it held before the click.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), filesBefore);
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QStringLiteral("2023/24"));

    // Nothing held back now: a second click makes the whole document.
    QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
    waitForPdf();
    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_RELATORIO.PDF"});
    QVERIFY(m_work->read("REL_RELATORIO.PDF").startsWith("%PDF-"));
}

// A report refused on the worker reaches the person as the web report's refusal does, on the
// window's thread: one error box, nothing opened, the earlier PDF kept, the filters kept.
void TestReportPage::pdfRefusalIsShown()
{
    // The same bad planting as in failureKeepsTheFilters, here met by the PDF's worker.
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-10-01','T02','Milho','2024-02-20',NULL,50.0)");
    {
        QFile earlier(m_work->file("REL_RELATORIO.PDF"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes");
    }
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), reportkind::seasonResult);
    pick(child<QComboBox>("Combo_Safra_rel"), QStringLiteral("2023/24"));

    QTest::mouseClick(child<QWidget>("GerarPdf"), Qt::LeftButton);
    // The refusal comes later from the worker; right after the click the page is still generating.
    QVERIFY(m_page->isGeneratingPdf());
    waitForPdf();

    QCOMPARE(m_messages->errors,
             QStringList{QStringLiteral("O relatório parou: o valor '' da coluna ESTSAC da tabela TRL140 não é um número "
                                        "(safra 2023/24, talhão T02, cultura Milho). Corrija o registro e gere o "
                                        "relatório de novo.")});
    QCOMPARE(m_opener->opened, QStringList());
    // No dialog remains after a refusal.
    QVERIFY(!pdfProgress());
    QCOMPARE(m_work->read("REL_RELATORIO.PDF"), QByteArray("antes"));
    QCOMPARE(child<QComboBox>("Combo_Safra_rel")->currentText(), QStringLiteral("2023/24"));
}

void TestReportPage::backTile()
{
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QSignalSpy back(m_page.get(), &ReportPage::backRequested);
    // Without enter() no kind is applied, and the report tile must not ask to go back.
    QTest::mouseClick(child<QWidget>("Panel29"), Qt::LeftButton);
    QCOMPARE(back.count(), 0);
    // Image35 is the back tile; one click emits backRequested once.
    QTest::mouseClick(child<QWidget>("Image35"), Qt::LeftButton);
    QCOMPARE(back.count(), 1);
}

// After the supplier, Tab reaches the back tile, "Gerar PDF" and "Gerar Relatório", as they stand
// from left to right; Return and Space run them as a click does.
void TestReportPage::keyboardRunsTheTiles()
{
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    m_page->show();
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    m_page->enter();
    QSignalSpy back(m_page.get(), &ReportPage::backRequested);
    auto *supplier = child<QLineEdit>("Edit2");
    // The Tab walk starts at the supplier field, the last filter.
    supplier->setFocus(Qt::OtherFocusReason);

    QStringList met;
    for (int i = 0; i < 3; ++i) {
        // Each Tab is sent to whatever has focus at that moment, so the walk follows the real tab
        // order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        met << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(met, (QStringList{"Panel28", "GerarPdf", "Panel29"}));

    // Return on Panel29 writes and opens the web report; no back request is made.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{"REL_HTML.HTML"});
    QCOMPARE(back.count(), 0);

    // Two Backtabs go from Panel29 through GerarPdf to Panel28.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Panel28"));
    // Space on the back tile asks to go back and opens no further document.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(back.count(), 1);
    QCOMPARE(m_opener->opened, QStringList{"REL_HTML.HTML"});
}

// A planting report whose filters match no planting is written all the same and opened, and the
// person is told so, from the web report and from the PDF alike; a report that lists plantings, or
// a supply request (inputs by supplier, no plantings), says nothing more.
void TestReportPage::noPlantingIsSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("season");
    QTest::addColumn<bool>("said");
    const struct {
        const char *name;
        const char *tile;
        const char *file;
    } formats[] = {{"web", "Panel29", "REL_HTML.HTML"}, {"pdf", "GerarPdf", "REL_RELATORIO.PDF"}};
    // Every kind in both formats: season "1999" matches no planting, and the message is expected
    // for every kind without a supplier.
    for (const auto &f : formats)
        for (const ReportKind &k : reportKinds()) {
            QTest::addRow("%s, %s, nothing", qPrintable(k.name), f.name)
                << k.name << f.tile << f.file << "1999" << !k.usesSupplier;
            // For kinds without a supplier, a season with a planting, where no message must be
            // shown.
            if (!k.usesSupplier)
                QTest::addRow("%s, %s, a planting", qPrintable(k.name), f.name)
                    << k.name << f.tile << f.file << "2023/24" << false;
        }
}

void TestReportPage::noPlantingIsSaid()
{
    QFETCH(QString, kind);
    QFETCH(QString, tile);
    QFETCH(QString, file);
    QFETCH(QString, season);
    QFETCH(bool, said);
    m_store = store::Store::open();
    m_page = std::make_unique<ReportPage>(*m_store);
    showActive();
    m_page->enter();
    pick(child<QComboBox>("ComboBox_Rel"), kind);
    // Typed and left with Tab rather than picked, so "1999", which is no item, can be used.
    typeInto(child<QComboBox>("Combo_Safra_rel"), season, Qt::Key_Tab);

    QTest::mouseClick(child<QWidget>(qPrintable(tile)), Qt::LeftButton);
    // Waiting returns at once for the web report, since no PDF is generating.
    waitForPdf();

    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList{file});
    QVERIFY(QFile::exists(m_work->file(file)));
    // The notice goes through the inform channel, not the error channel, so the error list stays
    // empty.
    QCOMPARE(m_messages->informs, said ? QStringList{messages::reportNothingFound()} : QStringList());
}

// With QtWidgets included, QTEST_MAIN creates a QApplication, which the widgets and the
// active-window checks need.
QTEST_MAIN(TestReportPage)
#include "tst_reportpage.moc"
