#include "support/benchsupport.h"
#include "pages/describedpage.h"
#include "ui/look.h"
#include "pages/pagedescription.h"
#include "pages/recordgrid.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// terral-db demo --escala 800 puts 100,000 rows in TRL170, the pesticide plans.
constexpr int scale = 800;
const QString pesticidePage = QStringLiteral("TabSheet9");
const QString pesticideGrid = QStringLiteral("DBGrid10");

QString g_database;
std::unique_ptr<store::Store> g_store;
QSize g_gridSize;    // the grid's size inside the page; the bare grid gets the same
int g_visibleRows = 0; // rows the grid's viewport shows, whole or in part
int g_pageRows = 0;    // rows one page-down moves
QStringList g_refusals;

double peakMemoryMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A refusal must end the run, not wait for someone to close a box.
class QuietMessages : public terral::Messages
{
public:
    void error(const QString &text) override { g_refusals << text; }
    void inform(const QString &text) override { g_refusals << text; }
    bool confirm(const QString &, const QString &) override { return false; }
    Answer ask(const QString &) override { return Cancel; }
};

const terral::PageDescription &pageDescription()
{
    return *terral::pageDescription(pesticidePage);
}

QList<terral::GridColumn> gridColumns()
{
    for (const terral::GridDescription &g : pageDescription().grids)
        if (g.name == pesticideGrid)
            return g.columns;
    return {};
}

store::TableCursor &pesticides() { return g_store->table(pageDescription().table); }

// Posted layouts, scroll bar updates and repaints, as the event loop would run them before the next
// key. Twice: a delayed layout's timer fires in the first pass and posts its repaint for the second.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &release);
}

// Counts the grid's paints and the area they cover, so that a step whose view did not repaint, or
// repainted far more than changed, shows up in the report.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *viewport) : QObject(viewport), m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }
    void clear() { paints = 0; viewports = 0; }
    qint64 paints = 0;
    double viewports = 0; // painted area in whole viewports

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            double area = 0;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                area += double(r.width()) * r.height();
            viewports += area / std::max(1, m_viewport->width() * m_viewport->height());
        }
        return false;
    }

private:
    QWidget *m_viewport;
};

// What the grid sits in: alone on the table cursor; in the pesticide page, whose bound fields and
// lookup lists follow every move of the current record as well; or among all ten record pages as
// the main window holds them, the others hidden, which follow the tables the lookups move.
enum class Scope { Grid, Page, App };

struct Rig {
    std::unique_ptr<QWidget> top; // the main window's client area: its size and font
    terral::RecordGrid *grid = nullptr;
    PaintCounter *paints = nullptr;

    explicit Rig(Scope scope) : top(std::make_unique<QWidget>())
    {
        top->setFixedSize(744, 544);
        top->setFont(terral::tahoma(11));
        switch (scope) {
        case Scope::Grid:
            grid = new terral::RecordGrid(pesticides(), gridColumns(), top.get());
            grid->setGeometry(QRect(QPoint(0, 0), g_gridSize));
            break;
        case Scope::Page:
            new terral::DescribedPage(*g_store, pageDescription(), top.get());
            break;
        case Scope::App:
            for (terral::RecordPage *p : terral::createRecordPages(*g_store, top.get()))
                p->setVisible(p->objectName() == pesticidePage);
            break;
        }
        if (!grid)
            grid = top->findChild<terral::RecordGrid *>(pesticideGrid);
        top->show();
        settle();
        paints = new PaintCounter(grid->viewport());
    }

    int rowHeight() const { return std::max(1, grid->verticalHeader()->defaultSectionSize()); }
    // As the grid's page keys count a page.
    int pageRows() const { return std::max(1, grid->viewport()->height() / rowHeight() - 1); }

    // The current record is the grid's current row, and that row is on screen.
    bool follows() const
    {
        const int row = grid->cursor().currentRow();
        const QModelIndex current = grid->currentIndex();
        return current.isValid() && current.row() == row
            && grid->viewport()->rect().intersects(grid->visualRect(current));
    }
};

bool failed(benchmark::State &state, const Rig *rig = nullptr)
{
    if (!g_refusals.isEmpty()) {
        state.SkipWithError(g_refusals.join(QLatin1Char('\n')).toUtf8().constData());
        g_refusals.clear();
        return true;
    }
    if (rig && !rig->follows()) {
        state.SkipWithError("the grid does not show the current record");
        return true;
    }
    return false;
}

void reportCounters(benchmark::State &state, const Rig *rig = nullptr)
{
    if (rig) {
        state.counters["paints"] = benchmark::Counter(double(rig->paints->paints), benchmark::Counter::kAvgIterations);
        state.counters["viewports"] = benchmark::Counter(rig->paints->viewports, benchmark::Counter::kAvgIterations);
    }
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// The floor of a page-down: the value text of the cells the next page shows, read straight from the cursor.
void cursorPageFloor(benchmark::State &state)
{
    const store::TableCursor &cursor = pesticides();
    QList<int> columns;
    for (const terral::GridColumn &c : gridColumns())
        columns << cursor.columnIndex(c.column);
    const int rows = cursor.rowCount();
    int top = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        top += g_pageRows;
        if (top + g_visibleRows > rows)
            top = 0;
        for (int r = top; r < top + g_visibleRows; ++r)
            for (int c : columns)
                chars += cursor.text(r, c).size();
    }
    benchmark::DoNotOptimize(chars);
    state.counters["cells"] = double(g_visibleRows * columns.size());
    reportCounters(state);
}

// The floor of an edit: the same cell written through the cursor and posted.
void cursorEditFloor(benchmark::State &state)
{
    store::TableCursor &cursor = pesticides();
    const int col = cursor.columnIndex(QStringLiteral("DESDEF"));
    cursor.moveTo(cursor.rowCount() / 2);
    const QString stem = cursor.text(col).chopped(1);
    qint64 n = 0;
    for (auto _ : state) {
        try {
            cursor.setText(col, stem + (n++ % 2 ? QStringLiteral("A") : QStringLiteral("B")));
            cursor.post();
        } catch (const terral::Error &e) {
            state.SkipWithError(e.message().toUtf8().constData());
            break;
        }
    }
    reportCounters(state);
}

// Opening the page: its controls, its grid over every row, shown and painted once.
void buildAndShow(benchmark::State &state, Scope scope)
{
    pesticides().first();
    for (auto _ : state) {
        auto rig = std::make_unique<Rig>(scope);
        state.PauseTiming();
        const bool bad = failed(state, rig.get());
        rig.reset();
        settle();
        state.ResumeTiming();
        if (bad)
            break;
    }
    reportCounters(state);
}

// Page down, key by key, each step painted before the next; back to the top at the end.
void pageDown(benchmark::State &state, Scope scope)
{
    Rig rig(scope);
    store::TableCursor &cursor = rig.grid->cursor();
    cursor.first();
    settle();
    rig.paints->clear();
    for (auto _ : state) {
        if (cursor.currentRow() + rig.pageRows() >= cursor.rowCount()) {
            state.PauseTiming();
            cursor.first();
            settle();
            state.ResumeTiming();
        }
        sendKey(rig.grid, Qt::Key_PageDown);
        settle();
    }
    if (!failed(state, &rig) && cursor.currentRow() % rig.pageRows() != 0)
        state.SkipWithError("a page-down did not move by one page");
    reportCounters(state, &rig);
}

// Down, key by key: one row further, which should repaint little more than the two rows.
void rowDown(benchmark::State &state, Scope scope)
{
    Rig rig(scope);
    store::TableCursor &cursor = rig.grid->cursor();
    cursor.first();
    settle();
    rig.paints->clear();
    for (auto _ : state) {
        if (cursor.currentRow() + 1 >= cursor.rowCount()) {
            state.PauseTiming();
            cursor.first();
            settle();
            state.ResumeTiming();
        }
        sendKey(rig.grid, Qt::Key_Down);
        settle();
    }
    failed(state, &rig);
    reportCounters(state, &rig);
}

// The navigator's last button from the first row: the view must follow to the end.
void jumpToLast(benchmark::State &state, Scope scope)
{
    Rig rig(scope);
    store::TableCursor &cursor = rig.grid->cursor();
    rig.paints->clear();
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 paints = rig.paints->paints; // the way back is not counted
        const double viewports = rig.paints->viewports;
        cursor.first();
        settle();
        rig.paints->paints = paints;
        rig.paints->viewports = viewports;
        state.ResumeTiming();
        cursor.last();
        settle();
    }
    if (!failed(state, &rig) && cursor.currentRow() != cursor.rowCount() - 1)
        state.SkipWithError("the last row is not current");
    reportCounters(state, &rig);
}

// F2 on a cell in the middle of the table, new text typed, then the navigator's post.
void editAndPost(benchmark::State &state, Scope scope)
{
    Rig rig(scope);
    store::TableCursor &cursor = rig.grid->cursor();
    cursor.moveTo(cursor.rowCount() / 2);
    settle();
    const terral::RecordModel *model = rig.grid->recordModel();
    const QModelIndex cell = model->index(cursor.currentRow(), model->sectionOf(QStringLiteral("DESDEF")));
    // The last letter retyped, A and B by turns, so that every post writes.
    const QString stem = cell.data().toString().chopped(1);
    rig.grid->setCurrentIndex(cell);
    rig.paints->clear();
    qint64 n = 0;
    QString typed;
    for (auto _ : state) {
        sendKey(rig.grid, Qt::Key_F2);
        QLineEdit *editor = rig.grid->cellEditor();
        if (!editor) {
            state.SkipWithError("F2 opened no cell editor");
            break;
        }
        editor->setText(stem);
        editor->end(false);
        typed = n++ % 2 ? QStringLiteral("A") : QStringLiteral("B");
        sendKey(editor, typed == QLatin1String("A") ? Qt::Key_A : Qt::Key_B, Qt::NoModifier, typed);
        try {
            cursor.post();
        } catch (const terral::Error &e) {
            state.SkipWithError(e.message().toUtf8().constData());
            break;
        }
        settle();
    }
    if (!failed(state, &rig) && (cursor.state() != store::TableCursor::Browse || rig.grid->cellEditor()))
        state.SkipWithError("the post left the record or the cell editor open");
    else if (cell.data().toString() != stem + typed)
        state.SkipWithError("the typed text was not posted");
    reportCounters(state, &rig);
}

// Floors first, so their peak memory is not the grid's.
BENCHMARK(cursorPageFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(cursorEditFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
#define GRID_BENCHMARKS(scope, name)                                                                       \
    BENCHMARK_CAPTURE(pageDown, name, Scope::scope)->Unit(benchmark::kMicrosecond)->MinTime(1.0);         \
    BENCHMARK_CAPTURE(rowDown, name, Scope::scope)->Unit(benchmark::kMicrosecond)->MinTime(1.0);          \
    BENCHMARK_CAPTURE(jumpToLast, name, Scope::scope)->Unit(benchmark::kMicrosecond)->MinTime(1.0);       \
    BENCHMARK_CAPTURE(editAndPost, name, Scope::scope)->Unit(benchmark::kMicrosecond)->MinTime(1.0);      \
    BENCHMARK_CAPTURE(buildAndShow, name, Scope::scope)->Unit(benchmark::kMillisecond)->MinTime(1.0)
GRID_BENCHMARKS(Grid, grid);
GRID_BENCHMARKS(Page, page);
GRID_BENCHMARKS(App, app);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    store::valuetext::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    terral::services().messages = std::make_unique<QuietMessages>();

    QTemporaryDir dir;
    if (!bench::makeDemoFarm(QStringLiteral(TERRAL_DB_TOOL), dir.path(), scale))
        return 1;
    g_database = dir.filePath(QStringLiteral("TERRAL.mdb"));

    try {
        g_store = store::Store::open(g_database);
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("TRL170: %d rows; store open, peak %.0f MiB\n", pesticides().rowCount(), peakMemoryMiB());

    // The page fixes the grid's size, and so how many rows a page shows and a page-down moves.
    {
        Rig page(Scope::Page);
        g_gridSize = page.grid->size();
        g_visibleRows = (page.grid->viewport()->height() + page.rowHeight() - 1) / page.rowHeight();
        g_pageRows = page.pageRows();
    }
    settle();
    std::printf("grid %dx%d: %d rows visible, page-down moves %d\n", g_gridSize.width(), g_gridSize.height(),
                g_visibleRows, g_pageRows);

    bench::RatioReporter reporter({{"pageDown/grid", "cursorPageFloor"}, {"pageDown/page", "cursorPageFloor"},
                                  {"pageDown/app", "cursorPageFloor"}, {"editAndPost/grid", "cursorEditFloor"},
                                  {"editAndPost/page", "cursorEditFloor"}, {"editAndPost/app", "cursorEditFloor"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_store.reset();
    return 0;
}
