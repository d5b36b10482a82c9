/*
 * Drives the economics page through its own widgets, found by object name, against a work folder
 * seeded afresh before each test, and checks the table, filters, charts, document buttons and
 * season copy dialog. init installs fake opener and message services, writes the seed rows, opens
 * the store, shows the page and waits until its first computation ends; cleanup destroys these in
 * reverse order. HeldAtOpen wraps document files so a write made off the window's thread stops at
 * open() until the test releases it, which lets a test catch a write in progress and cancel it.
 * ShownDialogs counts progress dialogs as they appear. The fakes record what was opened, informed,
 * confirmed or reported as an error, and the tests assert on those lists.
 */
#include "fakes.h"
#include "economics/economicsdocuments.h"
#include "economics/economicsprint.h"
#include "economics/economicspage.h"
#include "fixture.h"
#include "core/services.h"
#include "store/store.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChartView>
#include <QFontMetrics>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QScrollBar>
#include <QValueAxis>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QSemaphore>
#include <QThread>
#include "ui/backgroundwork.h"
#include <atomic>

using namespace terral;

namespace {

// Documents whose opening is held until the test lets it go, noting whether any was made on the
// window's thread.
class HeldAtOpen : public testsupport::DocumentStorageWrapper
{
public:
    // Releasing here keeps a background write from staying blocked in open() when a test leaves
    // the scope early, for example after a failed QVERIFY.
    ~HeldAtOpen() override { release(); }
    std::unique_ptr<DocumentFile> create(const QString &fileName) override
    {
        // Each file made under this wrapper goes through File, so its open() passes the hold
        // below.
        return std::make_unique<File>(*this, diskFile(fileName));
    }
    // Returns false if no background open has reached the hold within 60 seconds.
    bool waitUntilHeld() { return m_held.tryAcquire(1, 60000); }
    void release()
    {
        // The exchange lets only the first call add a permit, so m_go gets one permit at most.
        // Later calls, including the one from the destructor, do nothing.
        if (!m_released.exchange(true))
            m_go.release();
    }
    // Opens on the window's thread are never held, because blocking there would freeze the event
    // loop the test waits on. This flag lets a test assert that writing stayed off that thread.
    std::atomic<bool> openedOnWindowThread{false};

private:
    class File : public testsupport::ForwardingDocumentFile
    {
    public:
        File(HeldAtOpen &owner, std::unique_ptr<DocumentFile> disk) : ForwardingDocumentFile(std::move(disk)), m_owner(owner) {}
        bool open() override
        {
            // A write on the window's thread is only recorded. A write on any other thread signals
            // that it is held, then blocks until release() hands out the permit.
            if (QThread::currentThread() == qApp->thread()) {
                m_owner.openedOnWindowThread = true;
            } else {
                m_owner.m_held.release();
                m_owner.m_go.acquire();
            }
            return ForwardingDocumentFile::open();
        }

    private:
        HeldAtOpen &m_owner;
    };
    // m_held counts opens that have reached the hold, and m_go supplies the permit that lets one
    // of them continue.
    QSemaphore m_held, m_go;
    std::atomic<bool> m_released{false};
};

// Counts the progress dialogs that came on screen.
class ShownDialogs : public QObject
{
public:
    // Filtering on the application sees the Show events of every object, including dialogs that
    // the page creates and later deletes.
    ShownDialogs() { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every Show event of a QProgressDialog counts, so a dialog shown twice counts twice.
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            ++count;
        // Returning false lets each event go on to its receiver unchanged.
        return false;
    }
};

} // namespace

// Qt Test runs init before each private slot and cleanup after it, so every test starts from the
// same seeded folder and a freshly entered page.
class TestEconomicsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void entryShowsEveryPlanting();
    void typedFiltersFollow_data();
    void typedFiltersFollow();
    void figuresFollowWithoutHoldingTheWindow();
    void documentButtons_data();
    void documentButtons();
    void quickDocumentShowsNoDialog_data();
    void quickDocumentShowsNoDialog();
    void cancelKeepsTheEarlierDocument_data();
    void cancelKeepsTheEarlierDocument();
    void copyThroughTheDialog();
    void dialogNamesTheSourceAndWhyNot_data();
    void dialogNamesTheSourceAndWhyNot();
    void dialogCancelledInputsAndUndo();
    void totalsOfSeveralCropsLeaveSacksOut();
    void tableKeepsKeyColumnsAndWholeHeadings();
    void chartsNameBarsAndShowValues();
    void backTile();
    void valueScales_data();
    void valueScales();
    void chartAxesAreRoundAndPortuguese();

private:
    template <typename T>
    T *child(const char *name, QObject *in = nullptr)
    {
        // findChild searches recursively, under the page unless another parent is given. A missing
        // name aborts the whole run through qFatal rather than failing one test, so a renamed
        // control stops every test after it.
        T *w = (in ? in : m_page.get())->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // A cell's text as the table shows it.
    QString cell(int row, int column)
    {
        const QAbstractItemModel *m = child<QTableView>("Tabela_Economia")->model();
        // Reads the display role, which is the formatted text, for example "1.500,00" under the
        // ptBR locale.
        return m->index(row, column).data().toString();
    }
    QStringList firstColumns()
    {
        QStringList out;
        // Each row becomes columns 0, 1 and 2 joined by '/'. Subtotal and total rows leave column
        // 1 empty, which gives strings such as "2023/24//Subtotal Milho".
        for (int r = 0; r < child<QTableView>("Tabela_Economia")->model()->rowCount(); ++r)
            out << cell(r, 0) + QLatin1Char('/') + cell(r, 1) + QLatin1Char('/') + cell(r, 2);
        return out;
    }

    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<EconomicsPage> m_page;
    // Raw pointers to the fakes that services() owns. init replaces both fakes before each test,
    // so these are only valid within that test.
    testsupport::FakeOpener *m_opener = nullptr;
    testsupport::FakeMessages *m_messages = nullptr;
};

void TestEconomicsPage::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    // The ptBR locale sets the number format every expected string relies on: dot for thousands
    // and comma for decimals.
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    auto o = std::make_unique<testsupport::FakeOpener>();
    m_opener = o.get();
    services().opener = std::move(o);
    auto m = std::make_unique<testsupport::FakeMessages>();
    m_messages = m.get();
    services().messages = std::move(m);
    // Two seasons, plots T01 and T02, and three plantings. T01 Soja in 2023/24 gets two rows of
    // 1000 and 500, one 'Plantado' and one 'Planejado'. Later checks use 1000 + 500 = 1.500,00,
    // the 100 with 50 of T01, and the 300 with 20 of T02.
    m_work->exec("INSERT INTO TRL100 VALUES ('2023/24'), ('2024/25');"
                 "INSERT INTO TRL080 (CODTAL, ARETAL) VALUES ('T01', 10), ('T02', 20);"
                 "INSERT INTO TRL090 VALUES ('Soja'), ('Milho');"
                 "INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100,50);"
                 "INSERT INTO TRL140 VALUES ('2023/24','2023-09-20','T02','Milho','2024-02-20',300,20);"
                 "INSERT INTO TRL140 VALUES ('2024/25','2024-09-15','T02','Soja','2025-02-20',10,5);"
                 "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM, SITPLA) VALUES "
                 "('2023/24','T01','Soja',1000,'Plantado'), ('2023/24','T01','Soja',500,'Planejado');");
    // The store is opened only after the seed rows are written. Tests that add rows later call
    // enter() again so the page reads them.
    m_store = store::Store::open();
    m_page = std::make_unique<EconomicsPage>(*m_store);
    m_page->resize(1000, 700);
    m_page->show();
    // The page must be exposed before enter(), because later checks on layout and visibility
    // depend on real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->enter();
    // enter() starts the computation without waiting for it, so the wait lets every test start
    // from settled figures.
    QTRY_VERIFY(!m_page->isComputing());
}

void TestEconomicsPage::cleanup()
{
    // The page holds a reference to the store, so it has to go first. The locale guard and work
    // folder are dropped after both.
    m_page.reset();
    m_store.reset();
    m_locale.reset();
    m_work.reset();
}

void TestEconomicsPage::entryShowsEveryPlanting()
{
    QCOMPARE(child<QComboBox>("Combo_Safra_eco")->count(), 2);
    QCOMPARE(child<QComboBox>("Combo_Safra_eco")->currentText(), QString());
    // With no filter, all eight rows appear: within 2023/24 Milho comes before Soja, each crop's
    // subtotal follows its plantings, and each season ends with its total.
    QCOMPARE(firstColumns(), (QStringList{"2023/24/T02/Milho", "2023/24//Subtotal Milho", "2023/24/T01/Soja",
                                          "2023/24//Subtotal Soja", "2023/24//Total", "2024/25/T02/Soja",
                                          "2024/25//Subtotal Soja", "2024/25//Total"}));
    auto *t = child<QTableView>("Tabela_Economia");
    // The tooltip carries the full heading, whatever the line breaks in the displayed heading.
    QCOMPARE(t->model()->headerData(12, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Custo por ha (R$/ha)"));
    QCOMPARE(cell(2, 11), QStringLiteral("1.500,00")); // Custo Total of T01 Soja, grouped for reading
    // Cost per hectare: 1500 over the 10 given for T01 in the plot rows is 150,00.
    QCOMPARE(cell(2, 12), QStringLiteral("150,00"));
    // Totals stand out; figures are right-aligned.
    QVERIFY(t->model()->index(4, 0).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!t->model()->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(t->model()->index(2, 11).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(child<QTabWidget>("Graficos_Economia")->count(), 4);
}

void TestEconomicsPage::typedFiltersFollow_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    // "24/" matches only 2024/25 as a substring, because 2023/24 contains "24" but not "24/".
    // "MIL" still matches Milho in another case, and "T9" matches no plot, which leaves the table
    // empty.
    QTest::newRow("season") << QByteArray("Combo_Safra_eco") << "24/"
                            << QStringList{"2024/25/T02/Soja", "2024/25//Subtotal Soja", "2024/25//Total"};
    QTest::newRow("crop in another case") << QByteArray("Combo_Cultura_eco") << "MIL"
                                          << QStringList{"2023/24/T02/Milho", "2023/24//Subtotal Milho", "2023/24//Total"};
    QTest::newRow("nothing") << QByteArray("Combo_Talhao_eco") << "T9" << QStringList{};
}

void TestEconomicsPage::typedFiltersFollow()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    auto *combo = child<QComboBox>(list.constData());
    // The click gives the combo's line edit focus, so the key clicks reach it.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(combo->lineEdit(), typed);
    QTRY_VERIFY(!m_page->isComputing());
    QCOMPARE(firstColumns(), rows);
    // Ctrl+A selects all of the typed text and Delete clears it. An empty filter brings back all
    // eight rows.
    QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTRY_VERIFY(!m_page->isComputing());
    QCOMPARE(firstColumns().size(), 8);
}

void TestEconomicsPage::figuresFollowWithoutHoldingTheWindow()
{
    // A second enter() right after init shows that computing is asynchronous: isComputing is
    // already true when the call returns.
    m_page->enter();
    // Back from the entry at once: the figures are computed while the window stays the person's.
    QVERIFY(m_page->isComputing());
    auto *status = child<QLabel>("Status_Economia");
    QVERIFY(status->isVisible());
    // Typing meanwhile: what is shown at the end are the figures of the last text.
    auto *season = child<QComboBox>("Combo_Safra_eco");
    QTest::mouseClick(season->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(season->lineEdit(), QStringLiteral("2024"));
    // Typing "2024" starts new computations while one is still running. Only the figures for the
    // final text may be left on screen, with no error from the overlapping runs.
    QTRY_VERIFY(!m_page->isComputing());
    QVERIFY(!status->isVisible());
    QCOMPARE(firstColumns(), (QStringList{"2024/25/T02/Soja", "2024/25//Subtotal Soja", "2024/25//Total"}));
    QVERIFY(m_messages->errors.isEmpty());
}

// The three rows are shared by three tests, whose _data functions call this one.
void TestEconomicsPage::documentButtons_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("csv") << QByteArray("Botao_CSV_Economia") << QString::fromLatin1(economics::csvFile);
    QTest::newRow("html") << QByteArray("Botao_HTML_Economia") << QString::fromLatin1(economics::htmlFile);
    QTest::newRow("pdf") << QByteArray("Botao_PDF_Economia") << QString::fromLatin1(economics::pdfFile);
}

void TestEconomicsPage::quickDocumentShowsNoDialog_data() { documentButtons_data(); }

// Written off the window's thread; done within half a second, so no dialog comes up.
void TestEconomicsPage::quickDocumentShowsNoDialog()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, file);
    // The counter is created before the click, so any dialog shown during the write is seen.
    ShownDialogs shown;
    QElapsedTimer took;
    took.start();
    {
        HeldAtOpen disk;
        // The permit is given before the click, so the background open passes the hold at once.
        disk.release();
        QTest::mouseClick(child<QPushButton>(button.constData()), Qt::LeftButton);
        QTRY_VERIFY(!m_page->isWriting());
        // The HeldAtOpen scope ends here, before the opened files are checked.
        QVERIFY(!disk.openedOnWindowThread);
    }
    QCOMPARE(m_opener->opened, QStringList{file});
    // No dialog is required only when the whole write took less than the quiet time minus 100 ms.
    // A slower run may show the dialog legitimately.
    if (took.elapsed() < BackgroundWork::quietMilliseconds - 100) // a loaded machine may take longer
        QCOMPARE(shown.count, 0);
}

void TestEconomicsPage::cancelKeepsTheEarlierDocument_data() { documentButtons_data(); }

// Held on its way, the dialog comes up; Cancelar leaves the earlier file byte for byte, opens
// nothing, shows no error, and the page writes again afterwards.
void TestEconomicsPage::cancelKeepsTheEarlierDocument()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, file);
    {
        // The target file already holds "antes", so the test can tell whether a cancelled write
        // touched it.
        QFile earlier(m_work->file(file));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes");
    }
    // Listing the files beforehand lets the test check that the cancelled write leaves no extra
    // file behind.
    const QStringList filesBefore = QDir(m_work->path()).entryList(QDir::Files);
    {
        HeldAtOpen disk;
        QTest::mouseClick(child<QPushButton>(button.constData()), Qt::LeftButton);
        // While the background open is held, the write cannot finish, so the progress dialog has
        // to come up.
        QVERIFY(disk.waitUntilHeld());
        auto *dialog = m_page->findChild<QProgressDialog *>("ProgressoEconomia");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The Cancelar button is taken as the first QPushButton found under the dialog.
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The held open is released only after Cancelar, so the worker finishes knowing it was
        // cancelled.
        disk.release();
        QTRY_VERIFY(!m_page->isWriting());
    }
    QCOMPARE(m_messages->errors, QStringList());
    QCOMPARE(m_opener->opened, QStringList());
    QCOMPARE(m_work->read(file), QByteArray("antes"));
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), filesBefore);
    // The progress dialog must be gone, not just hidden, once the write ends.
    QVERIFY(!m_page->findChild<QProgressDialog *>("ProgressoEconomia"));

    // Without HeldAtOpen this second click writes normally, which shows that cancelling left the
    // page able to write.
    QTest::mouseClick(child<QPushButton>(button.constData()), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isWriting());
    QCOMPARE(m_opener->opened, QStringList{file});
    QVERIFY(m_work->read(file) != QByteArray("antes"));
}

void TestEconomicsPage::documentButtons()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, file);
    auto *season = child<QComboBox>("Combo_Safra_eco");
    QTest::mouseClick(season->lineEdit(), Qt::LeftButton);
    // The "2023" filter keeps only the 2023/24 rows, and each document must be built from that
    // filter.
    QTest::keyClicks(season->lineEdit(), QStringLiteral("2023"));
    QTest::mouseClick(child<QPushButton>(button.constData()), Qt::LeftButton);
    QTRY_VERIFY(!m_page->isWriting());
    QCOMPARE(m_opener->opened, QStringList{file});
    QVERIFY(m_messages->errors.isEmpty());
    const QByteArray written = m_work->read(file);
    // The branch is chosen by how the expected file name ends.
    if (file.endsWith(QLatin1String("CSV"))) {
        LineBuffer b;
        // The expected CSV is composed directly from the store with the same filter. Its six lines
        // are joined with CRLF, end with a trailing CRLF, and are compared as Latin-1 bytes.
        economics::composeCsv(economics::compose(*m_store, {QStringLiteral("2023"), {}, {}, {}}), b);
        QCOMPARE(b.size(), 6);
        QCOMPARE(written, (b.lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    } else if (file.endsWith(QLatin1String("HTML"))) {
        // The HTML must name the season filter and must not contain the other season.
        QVERIFY(written.contains("Safra: 2023 \xb7"));
        QVERIFY(!written.contains("2024/25"));
    } else {
        // A PDF file starts with "%PDF-".
        QVERIFY(written.startsWith("%PDF-"));
    }
}

void TestEconomicsPage::copyThroughTheDialog()
{
    auto *season = child<QComboBox>("Combo_Safra_eco");
    QTest::mouseClick(season->lineEdit(), Qt::LeftButton);
    // The full season name in the filter makes 2023/24 the copy's source.
    QTest::keyClicks(season->lineEdit(), QStringLiteral("2023/24"));
    QTest::mouseClick(child<QPushButton>("Botao_Copiar_Safra"), Qt::LeftButton);
    auto *dialog = child<QDialog>("CopiarSafra");
    QVERIFY(dialog->isVisible());
    auto *target = child<QLineEdit>("Copia_Destino", dialog);
    QTest::keyClicks(target, QStringLiteral("2024/25"));
    // The target already has T02 Soja only under 2024/25 — not a key of 2023/24, so it may copy.
    QCOMPARE(child<QComboBox>("Copia_Origem", dialog)->currentText(), QStringLiteral("2023/24"));
    // 2023/24 has two plantings, T01 Soja and T02 Milho, and two rows for T01 Soja in TRL150,
    // which gives 2 plantings and 2 inputs.
    QVERIFY2(child<QLabel>("Copia_Resumo", dialog)->text().startsWith(
                 QStringLiteral("Safra de origem: \"2023/24\". Serão copiadas 2 lavoura(s) e 2 insumo(s)")),
             qPrintable(child<QLabel>("Copia_Resumo", dialog)->text()));
    // Return confirms the copy. The copy finishes in the background, so its message is waited for.
    QTest::keyClick(target, Qt::Key_Return);
    QTRY_COMPARE(m_messages->informs.size(), 1); // copied off the window's thread
    QVERIFY(m_messages->errors.isEmpty());
    // After the copy, the season filter switches to the target.
    QCOMPARE(season->currentText(), QStringLiteral("2024/25"));
    QTRY_VERIFY(!m_page->isComputing());
    // 2024/25 now has the copied T02 Milho and T01 Soja beside its own T02 Soja: six rows.
    QCOMPARE(firstColumns(), (QStringList{"2024/25/T02/Milho", "2024/25//Subtotal Milho", "2024/25/T01/Soja",
                                          "2024/25/T02/Soja", "2024/25//Subtotal Soja", "2024/25//Total"}));
    // A second copy finds the keys there and cannot be confirmed.
    QTest::mouseClick(child<QPushButton>("Botao_Copiar_Safra"), Qt::LeftButton);
    QDialog *second = nullptr;
    // An earlier CopiarSafra dialog may still exist hidden, so the visible one is chosen.
    for (QDialog *d : m_page->findChildren<QDialog *>(QStringLiteral("CopiarSafra")))
        if (d->isVisible())
            second = d;
    QVERIFY(second);
    QTest::keyClicks(child<QLineEdit>("Copia_Destino", second), QStringLiteral("2024/25"));
    QTest::keyClick(child<QLineEdit>("Copia_Destino", second), Qt::Key_Return);
    // With every key already in the target, Return does not close the dialog, and the reason is
    // shown instead.
    QVERIFY(second->isVisible());
    QVERIFY(child<QLabel>("Copia_Resumo", second)->text().contains(QStringLiteral("Nada será copiado")));
    QVERIFY(child<QLabel>("Copia_Motivo", second)->text().startsWith(QStringLiteral("Copiar não está disponível: ")));
}

// The source is one of the farm's seasons, chosen from the filter only when the filter names one;
// Copiar says why it cannot be pressed.
void TestEconomicsPage::dialogNamesTheSourceAndWhyNot_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason"); // empty when Copiar can be pressed
    // "20" is part of both seasons, so no source is picked. A target of " 2023/24" with a leading
    // space is still taken as the source itself.
    QTest::newRow("the filter is a season") << "2023/24" << "2025/26" << "2023/24" << "";
    QTest::newRow("part of one season") << "2024" << "2025/26" << "2024/25" << "";
    QTest::newRow("part of two seasons") << "20" << "2025/26" << "" << "Escolha a safra de origem na lista.";
    QTest::newRow("no target yet") << "2023/24" << "" << "2023/24" << "Informe a safra de destino.";
    QTest::newRow("a target unlike the seasons") << "2023/24" << "abc" << "2023/24"
                                                 << "A safra de destino \"abc\" não é como as safras da fazenda";
    QTest::newRow("the source itself") << "2023/24" << " 2023/24" << "2023/24" << "é a própria safra de origem";
}

void TestEconomicsPage::dialogNamesTheSourceAndWhyNot()
{
    QFETCH(QString, filter);
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QString, reason);
    auto *season = child<QComboBox>("Combo_Safra_eco");
    QTest::mouseClick(season->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(season->lineEdit(), filter);
    QTest::mouseClick(child<QPushButton>("Botao_Copiar_Safra"), Qt::LeftButton);
    auto *dialog = child<QDialog>("CopiarSafra");
    auto *sources = child<QComboBox>("Copia_Origem", dialog);
    // The source list always holds both seasons, whatever the filter, and cannot be typed into.
    QCOMPARE(sources->count(), 2);
    QVERIFY(!sources->isEditable());
    QCOMPARE(sources->currentText(), source);
    QTest::keyClicks(child<QLineEdit>("Copia_Destino", dialog), target);
    auto *copy = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    auto *why = child<QLabel>("Copia_Motivo", dialog);
    QCOMPARE(copy->isEnabled(), reason.isEmpty());
    QCOMPARE(why->isVisible(), !reason.isEmpty());
    // contains("") is always true, so for the rows where Copiar may be pressed only the button and
    // visibility checks matter.
    QVERIFY2(why->text().contains(reason), qPrintable(why->text()));
    if (source.isEmpty()) {
        // Chosen from the list by keyboard, the copy can go.
        sources->setFocus();
        QTest::keyClick(sources, Qt::Key_Down);
        QCOMPARE(sources->currentText(), QStringLiteral("2023/24"));
        QVERIFY(copy->isEnabled());
        QVERIFY(child<QLabel>("Copia_Resumo", dialog)->text().contains(QStringLiteral("2 lavoura(s)")));
    }
}

// Cancelled inputs stay behind unless the box is ticked, and the dialog says how many; the copy
// is taken back from the same dialog.
void TestEconomicsPage::dialogCancelledInputsAndUndo()
{
    // Adds one 'Cancelado' row to 2023/24 T02 Milho. The summary counts it under "fertilizantes".
    m_work->exec("INSERT INTO TRL160 (CODSFR, CODTAL, DESCUL, CUSFER, SITPLA) VALUES ('2023/24','T02','Milho',70,'Cancelado');");
    // Clicks the copy button and returns the visible dialog. qFatal ends the run if none is shown.
    const auto open = [&] {
        QTest::mouseClick(child<QPushButton>("Botao_Copiar_Safra"), Qt::LeftButton);
        for (QDialog *d : m_page->findChildren<QDialog *>(QStringLiteral("CopiarSafra")))
            if (d->isVisible())
                return d;
        qFatal("no dialog");
    };
    auto *season = child<QComboBox>("Combo_Safra_eco");
    QTest::mouseClick(season->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(season->lineEdit(), QStringLiteral("2023/24"));
    QDialog *dialog = open();
    QTest::keyClicks(child<QLineEdit>("Copia_Destino", dialog), QStringLiteral("2025/26"));
    auto *summary = child<QLabel>("Copia_Resumo", dialog);
    QVERIFY2(summary->text().contains(QStringLiteral("Serão copiadas 2 lavoura(s) e 2 insumo(s)")), qPrintable(summary->text()));
    QVERIFY(summary->text().endsWith(QStringLiteral("Ficam de fora 1 insumo(s) \"Cancelado\" (1 de fertilizantes).")));
    auto *cancelled = child<QCheckBox>("Copia_Cancelados", dialog);
    // Ticking the box counts the cancelled row as a third input. The second click unticks it
    // before the copy, which is why the message then says it stayed out.
    QTest::mouseClick(cancelled, Qt::LeftButton);
    QVERIFY(cancelled->isChecked());
    QVERIFY2(summary->text().contains(QStringLiteral("Serão copiadas 2 lavoura(s) e 3 insumo(s)")), qPrintable(summary->text()));
    QVERIFY(summary->text().contains(QStringLiteral("Serão incluídos 1 insumo(s) \"Cancelado\"")));
    QTest::mouseClick(cancelled, Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>("Copia_Destino", dialog), Qt::Key_Return);
    QTRY_COMPARE(m_messages->informs.size(), 1); // copied off the window's thread
    QVERIFY2(m_messages->informs.first().contains(QStringLiteral("Ficaram de fora 1 insumo(s) \"Cancelado\"")),
             qPrintable(m_messages->informs.first()));
    QTRY_VERIFY(!m_page->isComputing());
    // 2025/26 now shows two plantings, their two crop subtotals and one total: five rows.
    QCOMPARE(firstColumns().size(), 5);

    // Taken back: asked first, then the season is empty again.
    m_messages->confirmAnswer = true;
    dialog = open();
    QTest::keyClicks(child<QLineEdit>("Copia_Destino", dialog), QStringLiteral("2025/26"));
    QTest::mouseClick(child<QPushButton>("Copia_Desfazer", dialog), Qt::LeftButton);
    QCOMPARE(m_messages->confirms.size(), 1);
    QVERIFY(m_messages->confirms.first().contains(QStringLiteral("Desfazer a cópia da safra \"2025/26\"?")));
    // Taken back off the window's thread, under the copy's progress dialog.
    QVERIFY(static_cast<SeasonCopyDialog *>(dialog)->isCopying());
    QCOMPARE(child<QProgressDialog>("ProgressoCopia", dialog)->labelText(),
             QStringLiteral("Desfazendo a cópia da safra \"2025/26\"…"));
    // The QPointer turns null when the dialog is deleted, so the check below never touches a freed
    // object.
    const QPointer<QDialog> closing(dialog); // deleted once closed, while the test waits
    QTRY_COMPARE(m_messages->informs.size(), 2);
    QVERIFY(m_messages->errors.isEmpty());
    QVERIFY2(m_messages->informs.last().startsWith(QStringLiteral("Cópia desfeita: 2 lavoura(s) e 2 insumo(s) copiados de "
                                                                 "\"2023/24\"")),
             qPrintable(m_messages->informs.last()));
    QVERIFY(!closing || !closing->isVisible());
    // After the undo, composing 2025/26 gives no rows at all.
    QCOMPARE(economics::compose(*m_store, {QStringLiteral("2025/26"), {}, {}, {}}).size(), size_t(0));

    // Nothing left to take back: refused with the reason.
    dialog = open();
    QTest::keyClicks(child<QLineEdit>("Copia_Destino", dialog), QStringLiteral("2025/26"));
    QTest::mouseClick(child<QPushButton>("Copia_Desfazer", dialog), Qt::LeftButton);
    QTRY_COMPARE(m_messages->errors.size(), 1);
    QVERIFY(m_messages->errors.first().contains(QStringLiteral("não tem lavouras")));
}

// A season of two crops shows no sack figures on its total line; a season of one keeps them.
void TestEconomicsPage::totalsOfSeveralCropsLeaveSacksOut()
{
    // Row 4 is the 2023/24 Total. Its cost, 1.500,00, comes only from T01 Soja, since T02 Milho
    // has no cost rows.
    QCOMPARE(cell(4, 2), QStringLiteral("Total"));
    QCOMPARE(cell(4, 11), QStringLiteral("1.500,00"));
    // These columns stay empty on a total that spans two crops.
    for (int column : {13, 14, 16, 17, 19, 20, 21, 22, 23})
        QCOMPARE(cell(4, column), QString());
    // 11.000,00 is 100 × 50 from T01 Soja plus 300 × 20 from T02 Milho.
    QCOMPARE(cell(4, 15), QStringLiteral("11.000,00"));
    QCOMPARE(cell(7, 2), QStringLiteral("Total"));
    QCOMPARE(cell(7, 13), QStringLiteral("10,00"));
    // 2024/25 has one crop, so its Total keeps column 13 equal to its subtotal row, 10,00.
    QCOMPARE(cell(7, 13), cell(6, 13));
    QVERIFY(child<QLabel>("Nota_Economia")->isVisible());
    QVERIFY(child<QLabel>("Nota_Economia")->text().startsWith(QStringLiteral("Margem: receita realizada menos o custo quando")));
}

// Scrolled sideways to the last column, Safra, Talhão and Cultura still show; every heading is
// whole, on as many lines as it needs, with the full text as a hint.
void TestEconomicsPage::tableKeepsKeyColumnsAndWholeHeadings()
{
    // Tab 0 of the page holds the table.
    child<QTabWidget>("Abas_Economia")->setCurrentIndex(0);
    auto *table = child<QTableView>("Tabela_Economia");
    auto *fixed = child<QTableView>("Tabela_Economia_Fixas");
    // Clicking a cell in the middle of row 2 makes it current, so End then moves to the last
    // column of that row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 5)).center());
    QTest::keyClick(table, Qt::Key_End);
    QCOMPARE(table->currentIndex().column(), table->model()->columnCount() - 1);
    QVERIFY(table->horizontalScrollBar()->value() > 0);
    QVERIFY(fixed->isVisible());
    // The fixed view has to cover at least the combined width of the first three columns.
    const int keyWidth = table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2);
    QVERIFY(fixed->width() >= keyWidth);
    // What is drawn at the left of the rows is the fixed view's key cells.
    const QPoint left = table->viewport()->mapTo(table, QPoint(5, table->rowViewportPosition(2) + 3));
    QWidget *there = table->childAt(left);
    QVERIFY(there == fixed->viewport());
    const QModelIndex shown = fixed->indexAt(fixed->viewport()->mapFrom(table, left));
    QCOMPARE(shown.column(), 0);
    QCOMPARE(shown.data().toString(), QStringLiteral("2023/24"));
    // Near the right edge of the key area, row 2 shows its Cultura, Soja.
    QCOMPARE(fixed->indexAt(QPoint(keyWidth - 5, fixed->rowViewportPosition(2) + 3)).data().toString(),
             QStringLiteral("Soja"));
    // Walking back left, the current cell is never hidden under them.
    while (table->currentIndex().column() > 3) {
        QTest::keyClick(table, Qt::Key_Left);
        // While moving left down to column 3, the current cell starts at or past the key area,
        // allowing 1 px.
        QVERIFY(table->visualRect(table->currentIndex()).left() >= keyWidth - 1);
    }

    QHeaderView *header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // For each column: the tooltip is the full heading, the displayed lines joined by spaces give
    // that same text, each line fits its section with 8 px to spare, and the header is tall enough
    // for all the lines.
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        const QString full = table->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
        const QStringList lines = table->model()->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n'));
        QCOMPARE(lines.join(QLatin1Char(' ')), full);
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= header->sectionSize(c) - 8, qPrintable(line));
        QVERIFY2(header->height() >= lines.size() * metrics.lineSpacing(), qPrintable(full));
    }
    QCOMPARE(header->textElideMode(), Qt::ElideNone);
}

// Bars lie across with their whole names; the bar pointed at says its value; plantings a page at
// a time, none left out.
void TestEconomicsPage::chartsNameBarsAndShowValues()
{
    QString more = QStringLiteral("BEGIN;");
    // Adds 45 Soja plantings to 2024/25 on plots T03 to T47, so the season has 48 plantings in
    // all. For i = 3 the row gets '2024-10-04' and 'T03'. Everything runs in one transaction.
    for (int i = 3; i <= 47; ++i)
        more += QStringLiteral("INSERT INTO TRL140 VALUES ('2024/25','2024-10-%1','T%2','Soja','2025-02-20',10,5);")
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(i, 2, 10, QLatin1Char('0'));
    m_work->exec(more + QStringLiteral("COMMIT;"));
    // enter() rereads the store so the new plantings are counted.
    m_page->enter();
    QTRY_VERIFY(!m_page->isComputing());
    auto *tabs = child<QTabWidget>("Graficos_Economia");
    // Tab 1 of the page holds the charts.
    child<QTabWidget>("Abas_Economia")->setCurrentIndex(1);

    // Crops with their season, whole.
    tabs->setCurrentIndex(0);
    QWidget *costs = tabs->currentWidget();
    QChart *chart = child<QChartView>("Grafico", costs)->chart();
    auto *crops = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Vertical).first());
    QVERIFY(crops);
    // The crops run from the bottom of the chart: Soja (2024/25), Soja (2023/24), then Milho
    // (2023/24).
    QCOMPARE(crops->categories(), (QStringList{"Soja (2024/25)", "Soja (2023/24)", "Milho (2023/24)"}));
    QVERIFY(qobject_cast<QHorizontalStackedBarSeries *>(chart->series().first()));

    // Pointing at the seeds of Soja (2023/24): R$ 1.500,00.
    QChartView *view = child<QChartView>("Grafico", costs);
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QTRY_VERIFY(chart->plotArea().width() > 0);
    auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().first());
    auto *value = child<QLabel>("Valor_Grafico", costs);
    // Moved through the window, as the system delivers a pointer's moves: off the bar, then onto
    // it, where the bar lies once the chart is laid out.
    const auto pointAtBar = [&] {
        // The value point (750, 1) is half of the 1500 seed cost at category index 1, Soja
        // (2023/24). It is mapped from chart values to chart coordinates, then to the scene, then
        // to the view.
        const QPoint at = view->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(750, 1), series)));
        QWindow *window = view->window()->windowHandle();
        // Moving to the corner first makes the move onto the bar a real change of position.
        QTest::mouseMove(window, view->viewport()->mapTo(view->window(), QPoint(2, 2)));
        QTest::mouseMove(window, view->viewport()->mapTo(view->window(), at));
        return value->text();
    };
    // QTRY_COMPARE calls the lambda again and again, repeating both moves until the layout has
    // settled and the label shows the value.
    QTRY_COMPARE(pointAtBar(), QStringLiteral("Sementes – Soja (2023/24): R$ 1.500,00"));
    // Off the bars, the value goes.
    QTest::mouseMove(view->window()->windowHandle(), view->viewport()->mapTo(view->window(), QPoint(2, 2)));
    QTRY_COMPARE(value->text(), QString());

    // Revenue per planting: 48 plantings over two pages.
    tabs->setCurrentIndex(2);
    QWidget *revenue = tabs->currentWidget();
    auto *page = child<QLabel>("Grafico_Pagina", revenue);
    // Forty plantings per page: 48 plantings make pages 1–40 and 41–48.
    QCOMPARE(page->text(), QStringLiteral("Lavouras 1 a 40 de 48"));
    auto *plantings = qobject_cast<QBarCategoryAxis *>(child<QChartView>("Grafico", revenue)->chart()->axes(Qt::Vertical).first());
    QCOMPARE(plantings->count(), 40);
    QCOMPARE(plantings->categories().last(), QStringLiteral("T02 Milho (2023/24)"));
    // A bar's row lower than its name's text makes the chart cut every name to "...".
    QChart *revenueChart = child<QChartView>("Grafico", revenue)->chart();
    QTRY_VERIFY(revenueChart->plotArea().height() > 0);
    // Each of the 40 rows must be at least one line of the label font high.
    QVERIFY2(revenueChart->plotArea().height() / 40 >= QFontMetrics(plantings->labelsFont()).height(),
             qPrintable(QString::number(revenueChart->plotArea().height())));
    QTest::mouseClick(child<QPushButton>("Grafico_Proxima", revenue), Qt::LeftButton);
    QCOMPARE(page->text(), QStringLiteral("Lavouras 41 a 48 de 48"));
    plantings = qobject_cast<QBarCategoryAxis *>(child<QChartView>("Grafico", revenue)->chart()->axes(Qt::Vertical).first());
    QCOMPARE(plantings->count(), 8);
    // The last page disables Proxima, and Anterior leads back to the first page.
    QVERIFY(!child<QPushButton>("Grafico_Proxima", revenue)->isEnabled());
    QTest::mouseClick(child<QPushButton>("Grafico_Anterior", revenue), Qt::LeftButton);
    QCOMPARE(page->text(), QStringLiteral("Lavouras 1 a 40 de 48"));
}

void TestEconomicsPage::backTile()
{
    // Clicking the Voltar tile must emit backRequested exactly once.
    QSignalSpy back(m_page.get(), &EconomicsPage::backRequested);
    QTest::mouseClick(child<QWidget>("Voltar_Economia"), Qt::LeftButton);
    QCOMPARE(back.count(), 1);
}

void TestEconomicsPage::valueScales_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<QList<QList<double>>>("series"); // each series' values, one per category
    QTest::addColumn<QList<double>>("scale");         // low, high, step
    QTest::addColumn<int>("decimals");
    // 2802760 rounds to 0–3,000,000 in steps of 1,000,000. A loss of -1234.5 extends the low end
    // to -2000, with steps of 2000 up to 8000.
    QTest::newRow("an odd total") << false << QList<QList<double>>{{2802760}} << QList<double>{0, 3000000, 1000000} << 0;
    QTest::newRow("a loss") << false << QList<QList<double>>{{-1234.5, 8000}} << QList<double>{-2000, 8000, 2000} << 0;
    // Stacked values add up per category: 100 + 50 + 25 = 175 and 200 + 0 + 30 = 230, which gives
    // a high of 250 in steps of 50.
    QTest::newRow("stacked sums") << true << QList<QList<double>>{{100, 200}, {50, 0}, {25, 30}}
                                  << QList<double>{0, 250, 50} << 0;
    // 0.72 reaches 0.8 in steps of 0.2, which needs one decimal. 1.2 reaches 1.25 in steps of
    // 0.25, which needs two. With no values, the scale is 0–1 in one step.
    QTest::newRow("tenths") << false << QList<QList<double>>{{0.3, 0.72}} << QList<double>{0, 0.8, 0.2} << 1;
    QTest::newRow("quarters") << false << QList<QList<double>>{{1.2}} << QList<double>{0, 1.25, 0.25} << 2;
    QTest::newRow("nothing drawn") << false << QList<QList<double>>{{}} << QList<double>{0, 1, 1} << 0;
}

void TestEconomicsPage::valueScales()
{
    QFETCH(bool, stacked);
    QFETCH(QList<QList<double>>, series);
    QFETCH(QList<double>, scale);
    economics::ChartData chart;
    chart.stacked = stacked;
    for (const QList<double> &values : series) {
        chart.series << economics::ChartSeries{QStringLiteral("s"), Qt::black, values};
        // Categories grow to the length of the longest series and are named by their index.
        while (chart.categories.size() < values.size())
            chart.categories << QString::number(chart.categories.size());
    }
    const economics::ValueScale got = economics::valueScale(chart);
    QCOMPARE(got.low, scale[0]);
    QCOMPARE(got.high, scale[1]);
    QCOMPARE(got.step, scale[2]);
    // QTEST compares the value with the "decimals" column of the current data row.
    QTEST(got.decimals(), "decimals");
}

// The axes the page draws: round steps from a round start, numbers in the user's way of writing them.
void TestEconomicsPage::chartAxesAreRoundAndPortuguese()
{
    const QList<QChartView *> views = m_page->findChildren<QChartView *>();
    // One chart view per chart tab: four.
    QCOMPARE(views.size(), 4);
    for (QChartView *view : views) {
        QChart *chart = view->chart();
        QVERIFY(chart->localizeNumbers());
        QCOMPARE(chart->locale(), testsupport::ptBR());
        const QList<QAbstractAxis *> axes = chart->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        auto *values = qobject_cast<QValueAxis *>(axes.first());
        QVERIFY(values);
        QCOMPARE(values->tickType(), QValueAxis::TicksDynamic);
        // Dynamic ticks anchored at the axis minimum, with a span that holds a whole number of
        // intervals, give round steps from the start.
        QCOMPARE(values->tickAnchor(), values->min());
        const double steps = (values->max() - values->min()) / values->tickInterval();
        QCOMPARE(steps, std::round(steps));
    }
    // Revenue against cost: the largest bar is Milho's 300 sacks at R$ 20, 6000.
    QChart *revenue = nullptr;
    // The revenue chart is found by its title. If several titles matched, the last one would win.
    for (QChartView *view : views)
        if (view->chart()->title().startsWith(QStringLiteral("Receita")))
            revenue = view->chart();
    QVERIFY(revenue);
    auto *values = qobject_cast<QValueAxis *>(revenue->axes(Qt::Horizontal).first());
    QCOMPARE(values->min(), 0.0);
    QCOMPARE(values->max(), 6000.0);
    // The maximum of 6000 split by 2000 gives three whole steps.
    QCOMPARE(values->tickInterval(), 2000.0);
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEconomicsPage)
#include "tst_economicspage.moc"
