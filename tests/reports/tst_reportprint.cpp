/*
 * Tests report printing by painting reports onto a page device that draws nothing and only records
 * each text run, with its page, box, clip and baseline. The tests then check the page headings,
 * the page numbers, that every glyph is on the paper, how long cells and plantings run on over
 * pages, the PDF's page size and the heading's filter line. init gives each test a new
 * testsupport::WorkFolder, a pt-BR locale and one farm row, and cleanup drops them. The paint
 * helper opens the store after the test's inserts and passes a page-advance callback that bumps
 * the recorder's page counter, so each later text carries the page it lands on.
 */
#include "fixture.h"
#include "reports/reportkinds.h"
#include "reports/reportprint.h"
#include "core/services.h"
#include "store/store.h"
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QSet>
#include <algorithm>
#include <map>

using namespace terral;

namespace {

// One recorded text run, as the page saw it after all of the painter's transforms.
struct DrawnText {
    int page;
    QString text;
    QRectF box; // where its glyphs stand, in page coordinates
    QRectF clip; // empty when the painter clips nothing
    // Device y of the run's drawing point; runs on the same printed line share it, which is how
    // the tests join them into lines.
    double baseline;
};

// Paints nothing; keeps every text drawn, with its page and its place.
class RecordingEngine : public QPaintEngine
{
public:
    // Filled in drawing order, so a page's texts keep their painting sequence.
    std::vector<DrawnText> texts;
    // Starts at 1; the paint helper's callback increments it when the report moves on, so it ends
    // equal to the page count if the callback runs once between pages and not after the last.
    int page = 1;

    // Everything but text is ignored, so only texts reach the record.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The drawing point sits on the baseline, so the box's top is one ascent above it and its
        // height is ascent plus descent; a point at y=100 with ascent 8 and descent 2 gives a box
        // from 92 to 102.
        const QRectF local(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // Mapping through the combined transform puts boxes in page coordinates, whatever
        // translation or scaling the report code applied, so they compare directly with the page
        // rectangle.
        const QTransform t = painter()->combinedTransform();
        QRectF clip;
        // Without clipping, clip stays a null QRectF, which the tests read as "nothing hidden".
        if (painter()->hasClipping())
            clip = t.mapRect(painter()->clipBoundingRect());
        texts.push_back({page, item.text(), t.mapRect(local), clip, t.map(p).y()});
    }
    Type type() const override { return User; }
};

// A page the size of A4 landscape's paint rectangle at one unit a point.
class RecordingPage : public QPaintDevice
{
public:
    RecordingEngine engine;
    // paintEngine is const in QPaintDevice, but recording must change the engine, hence the
    // const_cast.
    QPaintEngine *paintEngine() const override { return const_cast<RecordingEngine *>(&engine); }

protected:
    // At 72 dpi one device unit is one point, so 786 × 539 units matches the default page
    // rectangle the tests hand to paintReport.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 786;
        case PdmHeight: return 539;
        case PdmWidthMM: return 277;
        case PdmHeightMM: return 190;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        // Any metric not listed reports 0.
        return 0;
    }
};

// The texts of one page, in drawing order, joined.
QStringList pageTexts(const std::vector<DrawnText> &texts, int page)
{
    // Empty when nothing was drawn on that page.
    QStringList out;
    for (const DrawnText &t : texts)
        if (t.page == page)
            out << t.text;
    return out;
}

} // namespace

class TestReportPrint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyPageFramedAndNothingOffThePage_data();
    void everyPageFramedAndNothingOffThePage();
    void cellTallerThanAPageIsShownWhole();
    void continuedPlantingRepeatsItsHeading_data();
    void continuedPlantingRepeatsItsHeading();
    void pdfIsA4();
    void supplierInTheHeadingOfRequests();

private:
    // Returns paintReport's page count; the default rectangle is the whole device.
    int paint(const QString &kind, RecordingPage &device, const print::PageHeading &heading,
              const QRectF &page = QRectF(0, 0, 786, 539));

    // Created in init and dropped in cleanup, so each test function starts from its own folder and
    // data.
    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
};

void TestReportPrint::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    // The farm whose name, city and state the heading's farm line shows, as
    // supplierInTheHeadingOfRequests expects "Fazenda Santa Luzia – Jataí - GO".
    m_work->exec("INSERT INTO EMP001 (NOMEMP, CIDEND, SIGUFS) VALUES ('Fazenda Santa Luzia', 'Jataí', 'GO');");
}

void TestReportPrint::cleanup()
{
    // Dropped in the reverse order of their creation in init.
    m_locale.reset();
    m_work.reset();
}

int TestReportPrint::paint(const QString &kind, RecordingPage &device, const print::PageHeading &heading,
                           const QRectF &page)
{
    auto store = store::Store::open();
    QPainter painter(&device);
    // Passes no filters; the lambda runs at each page change, moving later texts to the next page
    // number.
    return paintReport(*store, kind, {}, heading, painter, page, [&] { ++device.engine.page; });
}

// Plantings enough for several pages, each with inputs whose texts are as given.
void TestReportPrint::everyPageFramedAndNothingOffThePage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("seed");     // TIPSEM of every seed input
    QTest::addColumn<QString>("supplier"); // FORSEM
    QTest::addColumn<int>("plantings");
    QTest::addColumn<QString>("situation"); // the result leaves out what is only planned
    // Thirty short plantings, enough to need more than one page.
    QTest::newRow("season result, short texts") << reportkind::seasonResult << "Soja BRS" << "Coop" << 30 << "Plantado";
    // A 300-character word with no break point checks that even unbreakable text stays within the
    // paper.
    QTest::newRow("season plan, one word wider than the page")
        << reportkind::seasonPlan << QString(300, QLatin1Char('X')) << "Coop" << 12 << "Planejado";
    QTest::newRow("seed request, long texts in every column")
        << reportkind::seedRequest << QStringLiteral("Soja de ciclo médio resistente a nematoides ").repeated(4)
        << QStringLiteral("Cooperativa Agroindustrial dos Produtores Rurais do Sudoeste Goiano ").repeated(3) << 90 << "Planejado";
}

void TestReportPrint::everyPageFramedAndNothingOffThePage()
{
    QFETCH(QString, kind);
    QFETCH(QString, seed);
    QFETCH(QString, supplier);
    QFETCH(int, plantings);
    QFETCH(QString, situation);
    QString sql;
    // Plots are numbered T000, T001 and so on, zero-padded to three digits; each planting gets
    // matching rows in TRL140, TRL150 and TRL200.
    for (int i = 0; i < plantings; ++i) {
        const QString plot = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
        // arg fills %1 plot, %2 seed, %3 supplier and %4 situation, whatever order they appear in
        // the SQL.
        sql += QStringLiteral("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','%1','Soja','2024-02-20',100,50);"
                              "INSERT INTO TRL150 VALUES ('2023/24','2023-09-15','%1','Soja','%2',10,300000,160,"
                              "90,1234.5,'%4','Eng. Agr. Ana','%3');"
                              "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES "
                              "('2023/24','%1','Soja',80,52.5);")
                   .arg(plot, seed, supplier, situation);
    }
    m_work->exec(sql);
    const print::PageHeading heading{kind, QStringLiteral("Fazenda Santa Luzia – Jataí - GO"),
                                     QStringLiteral("Safra: todas · Talhão: todos · Cultura: todas"),
                                     QDate(2024, 3, 5)};
    RecordingPage device;
    const int pages = paint(kind, device, heading);

    // A single page would leave the paging untested.
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    QCOMPARE(device.engine.page, pages);
    const QRectF page(0, 0, 786, 539);
    for (int n = 1; n <= pages; ++n) {
        const QStringList texts = pageTexts(device.engine.texts, n);
        // The date is expected as dd/MM/yyyy because init sets the pt-BR locale.
        for (const QString &expected : {heading.title, heading.farm, heading.filters, QStringLiteral("Emitido em 05/03/2024"),
                                        QStringLiteral("Página %1 de %2").arg(n).arg(pages)})
            QVERIFY2(texts.contains(expected), qPrintable(QStringLiteral("page %1: %2").arg(n).arg(expected)));
    }
    // Every glyph on the paper (half a point for rounding), and every planting's plot in the document.
    QString all;
    for (const DrawnText &t : device.engine.texts) {
        // Half a point of slack on every side allows for rounding of glyph metrics.
        QVERIFY2(t.box.left() >= -0.5 && t.box.right() <= page.right() + 0.5 && t.box.top() >= -0.5
                     && t.box.bottom() <= page.bottom() + 0.5,
                 qPrintable(QStringLiteral("page %1: \"%2\" at %3,%4 %5x%6")
                                .arg(t.page)
                                .arg(t.text)
                                .arg(t.box.x())
                                .arg(t.box.y())
                                .arg(t.box.width())
                                .arg(t.box.height())));
        // Runs are concatenated with no separator, so a plot name split across two runs still
        // matches below.
        all += t.text;
    }
    for (int i = 0; i < plantings; ++i)
        QVERIFY(all.contains(QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'))));
    // The long texts are there whole, whatever their lines.
    QString joined = all;
    // With spaces removed the seed matches however it was wrapped; "Soja de" on one line and
    // "ciclo" on the next still give "Sojadeciclo".
    joined.remove(QLatin1Char(' '));
    QVERIFY(joined.contains(QString(seed).remove(QLatin1Char(' '))));
}

// A memo-like text longer than a page runs on over the next pages, each line once, none under
// the frame.
void TestReportPrint::cellTallerThanAPageIsShownWhole()
{
    QString seed;
    // 400 numbered words, palavra000 to palavra399, each followed by a space.
    for (int i = 0; i < 400; ++i)
        seed += QStringLiteral("palavra%1 ").arg(i, 3, 10, QLatin1Char('0'));
    m_work->exec(QStringLiteral("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100,50);"
                                "INSERT INTO TRL150 VALUES ('2023/24','2023-09-15','T01','Soja','%1',10,300000,160,"
                                "90,1234.5,'Planejado','Eng. Agr. Ana','Coop');")
                     .arg(seed));
    // Empty farm and filter lines leave the body as tall as bodyOf allows.
    const print::PageHeading heading{reportkind::seedRequest, QString(), QString(), QDate(2024, 3, 5)};
    RecordingPage device;
    const int pages = paint(reportkind::seedRequest, device, heading);
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));

    const QRectF body = print::bodyOf(QRectF(0, 0, 786, 539));
    // A line may come in several runs of glyphs: joined by page and baseline, with a space where
    // one cell ends and the next begins.
    std::map<std::pair<int, qint64>, std::pair<QString, double>> lines;
    for (const DrawnText &t : device.engine.texts) {
        // A run of a tall cell may be painted on several pages and clipped to each page's slice;
        // only the part inside the clip counts.
        const QRectF shown = t.clip.isNull() ? t.box : t.box.intersected(t.clip);
        // A run with more than half its height clipped away is skipped; a 10-point box showing 4
        // points belongs to another page.
        if (shown.height() < t.box.height() / 2)
            continue; // a line outside the page's slice: another page shows it
        // A clipped run that is shown must sit inside the body, not under the heading or footer.
        QVERIFY2(t.clip.isNull() || (t.box.top() >= body.top() - 0.5 && t.box.bottom() <= body.bottom() + 0.5),
                 qPrintable(t.text));
        // Key is page plus the baseline in tenths of a point: 123.46 becomes 1235, so runs
        // differing only by rounding share a line.
        auto &line = lines[{t.page, qRound64(t.baseline * 10)}];
        // A gap of more than one point after the previous run's right edge marks a new cell and
        // gets a space: a run after one ending at 200 that starts at 203 is spaced, one starting
        // at 200.5 is joined.
        line.first += (!line.first.isEmpty() && t.box.left() > line.second + 1 ? QStringLiteral(" ") : QString()) + t.text;
        line.second = t.box.right();
    }
    QStringList seen;
    // The map orders by page then baseline, so words come out in reading order; matching the
    // seed's word list proves each word appears once and in sequence.
    for (const auto &line : lines)
        for (const QString &word : line.second.first.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (word.startsWith(QLatin1String("palavra")))
                seen << word;
    QCOMPARE(seen, seed.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// On a page short enough for a planting to run over several, every page that goes on with one
// opens with its season, start, plot and crop under their captions, in the same columns as on its
// first page, and "(continuação)"; a page that opens with a planting of its own shows no such line.
void TestReportPrint::continuedPlantingRepeatsItsHeading_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("situation");
    QTest::newRow("season plan") << reportkind::seasonPlan << "Planejado";
    QTest::newRow("season result") << reportkind::seasonResult << "Plantado";
    QTest::newRow("field result") << reportkind::fieldResult << "Plantado";
}

void TestReportPrint::continuedPlantingRepeatsItsHeading()
{
    QFETCH(QString, kind);
    QFETCH(QString, situation);
    QString sql;
    // Three plantings of 12 inputs each, dated 2023-09-10 to 2023-09-21 with lots "Lote 0" to
    // "Lote 11".
    for (const char *plot : {"T01", "T02", "T03"}) {
        sql += QStringLiteral("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','%1','Soja','2024-02-20',100,50);")
                   .arg(QLatin1String(plot));
        for (int i = 0; i < 12; ++i)
            sql += QStringLiteral("INSERT INTO TRL150 VALUES ('2023/24','2023-09-%2','%1','Soja','Lote %3',10,300000,"
                                  "160,90,1234.5,'%4','Ana','Coop');"
                                  "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES "
                                  "('2023/24','%1','Soja',8,52.5);")
                       .arg(QLatin1String(plot))
                       .arg(10 + i)
                       .arg(i)
                       .arg(situation);
    }
    m_work->exec(sql);
    // A page only 240 points high makes a planting of 12 inputs run over several pages.
    const QRectF page(0, 0, 786, 240);
    const QRectF body = print::bodyOf(page);
    RecordingPage device;
    const int pages = paint(kind, device, {kind, QString(), QString(), QDate(2024, 3, 5)}, page);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));

    // The first nine texts of each page's body (the first page's after the report's title), and
    // where each planting's plot stands on its first page.
    std::map<int, std::vector<const DrawnText *>> opening;
    // On page 1 texts before the first "SAFRA" caption are rejected, so the title and heading
    // lines don't count; each page keeps at most nine.
    for (const DrawnText &t : device.engine.texts)
        if (t.box.top() >= body.top() && t.box.bottom() <= body.bottom() && opening[t.page].size() < 9
            && !(t.page == 1 && opening[1].empty() && t.text != QLatin1String("SAFRA")))
            opening[t.page].push_back(&t);
    QString current; // the plot of the planting last begun
    std::map<QString, double> plotColumn;
    int continued = 0;
    QSet<QString> plotsContinued;
    for (int n = 1; n <= pages; ++n) {
        const std::vector<const DrawnText *> &first = opening[n];
        // Nine texts: four captions, season, start date, plot, crop, then either "(continuação)"
        // or the "PLANEJADO" caption.
        QCOMPARE(int(first.size()), 9);
        QStringList texts;
        for (const DrawnText *t : first)
            texts << t->text;
        QCOMPARE(texts.mid(0, 4), (QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA"}));
        QCOMPARE(texts.mid(4, 2), (QStringList{"2023/24", "15/09/2023"}));
        QCOMPARE(texts.at(7), QStringLiteral("Soja"));
        const QString plot = texts.at(6);
        // A continuation page must repeat the planting last begun, with its plot at exactly the
        // same x as on its first page and the line within 4 points of the body's top.
        if (texts.at(8) == QStringLiteral("(continuação)")) {
            QVERIFY2(n > 1, "the first page continues nothing");
            QCOMPARE(plot, current);
            QCOMPARE(first[6]->box.left(), plotColumn[plot]);
            QVERIFY2(first[0]->box.top() < body.top() + 4, qPrintable(QString::number(first[0]->box.top())));
            ++continued;
            plotsContinued << plot;
        } else {
            // A page opening with a planting of its own starts with the ordinary caption row.
            QCOMPARE(texts.at(8), QStringLiteral("PLANEJADO"));
        }
        // Where a planting begins on this page (its plot beside "PLANEJADO"), it is the one a next
        // page continues.
        const DrawnText *lastPlot = nullptr;
        // After checking page n, scan its texts for a three-character plot beside "PLANEJADO" on
        // the same baseline (within one point); that planting is the one page n+1 may continue.
        for (const DrawnText &t : device.engine.texts) {
            if (t.page != n)
                continue;
            if (t.text.size() == 3 && t.text.startsWith(QLatin1String("T0")))
                lastPlot = &t;
            else if (t.text == QLatin1String("PLANEJADO") && lastPlot && qAbs(lastPlot->baseline - t.baseline) < 1) {
                current = lastPlot->text;
                plotColumn[current] = lastPlot->box.left();
            }
        }
    }
    // At least two continued pages, for at least two different plantings, show that the repeat is
    // not a one-off.
    QVERIFY2(continued >= 2, qPrintable(QString::number(continued)));
    QVERIFY2(plotsContinued.size() >= 2, qPrintable(QStringList(plotsContinued.values()).join(' ')));
}

void TestReportPrint::pdfIsA4()
{
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100,50);");
    auto store = store::Store::open();
    // Writes the PDF without opening it; the test reads the file back from the work folder under
    // reportPdfFile.
    generateReportPdf(*store, reportkind::fieldResult, {}, OpenDocument::No);
    const QByteArray pdf = m_work->read(QString::fromLatin1(reportPdfFile));
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.contains("/MediaBox [0 0 842.000000 595.000000]")); // A4 landscape, in points
    // Counting "/Type /Page" followed by a newline, carriage return or space skips "/Type /Pages";
    // one planting must yield exactly one page.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

void TestReportPrint::supplierInTheHeadingOfRequests()
{
    auto store = store::Store::open();
    const ReportFilters filters{QStringLiteral("2023"), QString(), QStringLiteral("Soja"), QStringLiteral("Coop")};
    const print::PageHeading seeds = reportHeading(*store, reportkind::seedRequest, filters);
    QCOMPARE(seeds.title, reportkind::seedRequest);
    QCOMPARE(seeds.farm, QStringLiteral("Fazenda Santa Luzia – Jataí - GO"));
    QCOMPARE(seeds.filters, QStringLiteral("Safra: 2023 · Talhão: todos · Cultura: Soja · Fornecedor: Coop"));
    // The same filters without the supplier part: only the seed request's heading shows it.
    QCOMPARE(reportHeading(*store, reportkind::seasonResult, filters).filters,
             QStringLiteral("Safra: 2023 · Talhão: todos · Cultura: Soja"));
}

// QTEST_MAIN creates the application object the painting and fonts need, then runs every private
// slot with init and cleanup around each.
QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
