#include "support/benchsupport.h"
#include "pages/describedpage.h"
#include "ui/look.h"
#include "pages/pagedescription.h"
#include "pages/recordgrid.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <ctime>
#include <sqlite3.h>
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


double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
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
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// A model that knows its cells without looking anything up: the same rows and columns as the
// pesticide grid, short texts aligned as the grid aligns them.
class TrivialModel : public QAbstractTableModel
{
public:
    TrivialModel(int rows, QList<Qt::Alignment> alignments) : m_rows(rows), m_alignments(std::move(alignments)) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_alignments.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Produto %1").arg(index.row() * 31 + index.column());
        if (role == Qt::TextAlignmentRole)
            return int(m_alignments.value(index.column()));
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return orientation == Qt::Horizontal ? QVariant(QStringLiteral("Coluna %1").arg(section)) : QVariant(QString());
    }

private:
    int m_rows;
    QList<Qt::Alignment> m_alignments;
};

// The floor of the grid: a plain QTableView over the trivial model, of the grid's size, font,
// row height and column widths, in the same top-level widget, painted as the grid is.
struct PlainRig {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    std::unique_ptr<TrivialModel> model;
    QTableView *view = nullptr;
    PaintCounter *paints = nullptr;

    PlainRig()
    {
        top->setFixedSize(744, 544);
        top->setFont(terral::tahoma(11));
        // The real grid, built once, gives the measures.
        terral::RecordGrid grid(pesticides(), gridColumns(), top.get());
        QList<Qt::Alignment> alignments;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            alignments << Qt::Alignment(grid.model()->index(0, c).data(Qt::TextAlignmentRole).toInt());
        model = std::make_unique<TrivialModel>(pesticides().rowCount(), alignments);
        view = new QTableView(top.get());
        view->setModel(model.get());
        view->setGeometry(QRect(QPoint(0, 0), g_gridSize));
        view->verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setFixedWidth(grid.verticalHeader()->width());
        for (int c = 0; c < alignments.size(); ++c)
            view->setColumnWidth(c, grid.columnWidth(c));
        view->setCurrentIndex(model->index(0, 0));
        top->show();
        settle();
        paints = new PaintCounter(view->viewport());
    }
    int pageRows() const
    {
        return std::max(1, view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize()) - 1);
    }
};

// The floor of a page-down and of a down: the plain view moved by the same keys, painted.
void plainViewKeyFloor(benchmark::State &state, int key)
{
    PlainRig rig;
    const int rows = rig.model->rowCount();
    rig.paints->clear();
    for (auto _ : state) {
        if (rig.view->currentIndex().row() + rig.pageRows() + 1 >= rows) {
            state.PauseTiming();
            rig.view->setCurrentIndex(rig.model->index(0, 0));
            settle();
            state.ResumeTiming();
        }
        sendKey(rig.view, key);
        settle();
    }
    state.counters["paints"] = benchmark::Counter(double(rig.paints->paints), benchmark::Counter::kAvgIterations);
    state.counters["viewports"] = benchmark::Counter(rig.paints->viewports, benchmark::Counter::kAvgIterations);
    reportCounters(state);
}
void plainPageDownFloor(benchmark::State &state) { plainViewKeyFloor(state, Qt::Key_PageDown); }
void plainRowDownFloor(benchmark::State &state) { plainViewKeyFloor(state, Qt::Key_Down); }

// The floor of a post: the same cell written by a raw prepared UPDATE in autocommit on a
// connection of its own, with the program's journal and sync settings.
void rawUpdateFloor(benchmark::State &state)
{
    store::TableCursor &cursor = pesticides();
    const int col = cursor.columnIndex(QStringLiteral("DESDEF"));
    cursor.moveTo(cursor.rowCount() / 2);
    const QString stem = cursor.text(col).chopped(1);
    sqlite3 *db = nullptr;
    sqlite3_stmt *rowid = nullptr;
    sqlite3_stmt *update = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT rowid FROM TRL170 ORDER BY rowid LIMIT 1 OFFSET ?", -1, &rowid, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(db, "UPDATE TRL170 SET DESDEF = ? WHERE rowid = ?", -1, &update, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    } else {
        sqlite3_bind_int(rowid, 1, cursor.currentRow());
        const qint64 id = sqlite3_step(rowid) == SQLITE_ROW ? sqlite3_column_int64(rowid, 0) : 0;
        qint64 n = 0;
        for (auto _ : state) {
            const QByteArray text = (stem + (n++ % 2 ? QStringLiteral("A") : QStringLiteral("B"))).toUtf8();
            sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, id);
            if (sqlite3_step(update) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            sqlite3_reset(update);
        }
    }
    sqlite3_finalize(rowid);
    sqlite3_finalize(update);
    sqlite3_close(db);
    // The program's cursor reads the row again before its next post.
    cursor.refresh();
    reportCounters(state);
}

// Opening the file as the program does at start: the connection, every table cursor and the two
// queries.
void storeOpen(benchmark::State &state)
{
    for (auto _ : state) {
        auto s = store::Store::open(g_database);
        benchmark::DoNotOptimize(s.get());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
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
    qint64 worst = 0;
    double worstCpu = 0;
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
        QElapsedTimer step;
        step.start();
        const double cpu = threadCpuMs();
        sendKey(rig.grid, Qt::Key_PageDown);
        settle();
        worst = std::max(worst, step.nsecsElapsed());
        worstCpu = std::max(worstCpu, threadCpuMs() - cpu);
    }
    // A scroll that stalls now and then shows here, not in the mean; the processor time as well,
    // since on a busy machine the wall clock also counts the neighbours.
    state.counters["worst_ms"] = double(worst) / 1e6;
    state.counters["worst_cpu_ms"] = worstCpu;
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
BENCHMARK(storeOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(plainPageDownFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(plainRowDownFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(rawUpdateFloor)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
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
    std::printf("TRL170: %d rows; store open, peak %.0f MiB\n", pesticides().rowCount(), bench::peakMemoryMiB());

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

    bench::RatioReporter reporter({{"pageDown/grid", "plainPageDownFloor"}, {"pageDown/page", "plainPageDownFloor"},
                                  {"pageDown/app", "plainPageDownFloor"}, {"rowDown/grid", "plainRowDownFloor"},
                                  {"rowDown/page", "plainRowDownFloor"}, {"rowDown/app", "plainRowDownFloor"},
                                  {"editAndPost/grid", "rawUpdateFloor"}, {"editAndPost/page", "rawUpdateFloor"},
                                  {"editAndPost/app", "rawUpdateFloor"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_store.reset();
    return 0;
}
