// Long memo texts: the occurrence history's memo showing 1 MB of ordinary words, 1 MB without a
// space, and a record grid cell holding 1 MB without a space, against a plain QPlainTextEdit
// laying out 1 MB of ordinary words, which no memo can beat.
#include "support/benchsupport.h"
#include "pages/boundcontrols.h"
#include "pages/recordgrid.h"
#include "store/store.h"
#include "core/error.h"
#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextOption>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

// Both generated texts are exactly 1 << 20 = 1,048,576 characters, which is the length the memo
// benchmark checks the shown text against.
constexpr int textLength = 1 << 20;
const QSize memoSize(640, 110); // about the history page's memo

// Repeats the twelve words, each with a trailing space, until the text reaches textLength, then
// cuts it to exactly that length, possibly mid-word. The longest piece, "inseticida ", is 11
// characters, so the text overshoots by at most 10 and stays within the reserve.
QString ordinaryWords()
{
    QString text;
    text.reserve(textLength + 16);
    static const char *const words[] = {"lagarta", "na", "borda", "do", "talhao", "aplicar", "inseticida", "e",
                                        "revisar", "em", "sete", "dias"};
    for (int i = 0; text.size() < textLength; ++i)
        text += QLatin1String(words[i % 12]) + QLatin1Char(' ');
    text.truncate(textLength);
    return text;
}

// A single run of 'x' with no space, so there is no word boundary to wrap at.
QString oneWord() { return QString(textLength, QLatin1Char('x')); }

// Opened in main after the database is filled, and reset there before the temporary folder and the
// application go away.
std::unique_ptr<store::Store> g_store;

// Rows: 0 short, 1 ordinary words, 2 one word.
bool makeDatabase(const QString &path)
{
    try {
        store::Database::create(path);
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *history = nullptr, *plot = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TRL085 (CODTAL, DESHIS) VALUES ('T1', ?)", -1, &history, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', ?)", -1, &plot, nullptr);
    bool ok = true;
    // The outer loop runs over the texts and the inner over the statements, so each text is
    // written into both tables before the next and both tables get the same three records in the
    // same order.
    for (const QString &text : {QStringLiteral("curto"), ordinaryWords(), oneWord()})
        for (sqlite3_stmt *st : {history, plot}) {
            const QByteArray utf8 = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so utf8 may be destroyed right after
            // the bind.
            sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            // Once a step fails, ok stays false and the later steps are skipped, though each
            // statement is still reset and finalized.
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
    sqlite3_finalize(history);
    sqlite3_finalize(plot);
    sqlite3_close(db);
    return ok;
}

// Runs pending events so that showing, layout and the switch back to the short record finish
// outside the timed region.
void settle() { QCoreApplication::processEvents(); }

// The floor: a plain edit given the words, laid out and painted.
void plainWordsFloor(benchmark::State &state)
{
    const QString text = ordinaryWords();
    QPlainTextEdit edit;
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.setFixedSize(memoSize);
    edit.show();
    settle();
    for (auto _ : state) {
        // The timed part is replacing the text and a synchronous repaint. The paused part puts
        // back the short text, so each iteration lays out the full text again.
        edit.setPlainText(text);
        edit.repaint();
        state.PauseTiming();
        edit.setPlainText(QStringLiteral("curto"));
        settle();
        state.ResumeTiming();
    }
}

// The memo shows the record `row` (moved to from the short one), laid out and painted.
void memoShows(benchmark::State &state, int row)
{
    store::TableCursor &history = g_store->table(QStringLiteral("TRL085"));
    history.first();
    terral::BoundMemo memo(history, QStringLiteral("DESHIS"));
    memo.setFixedSize(memoSize);
    memo.show();
    settle();
    bool anywhere = false;
    for (auto _ : state) {
        // The timed part is the cursor move the memo follows, and the repaint that paints the new
        // text.
        history.moveTo(row);
        memo.repaint();
        state.PauseTiming();
        if (memo.toPlainText().size() != textLength)
            state.SkipWithError("the memo does not show the whole text");
        // Kept from the last iteration and reported as wrap_anywhere, showing whether the memo
        // wraps anywhere for this row.
        anywhere = memo.wordWrapMode() == QTextOption::WrapAnywhere;
        history.moveTo(0);
        settle();
        state.ResumeTiming();
    }
    state.counters["wrap_anywhere"] = anywhere ? 1 : 0;
}

// A record grid whose current row's cell holds the text: moved to and painted.
void gridShows(benchmark::State &state, int row)
{
    store::TableCursor &plots = g_store->table(QStringLiteral("TRL080"));
    plots.first();
    terral::RecordGrid grid(plots, {{QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                                    {QStringLiteral("LOCTAL"), QStringLiteral("Localização")}});
    grid.resize(640, 200);
    grid.show();
    settle();
    for (auto _ : state) {
        plots.moveTo(row);
        grid.repaint();
        state.PauseTiming();
        plots.moveTo(0);
        settle();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(plainWordsFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The capture names become memoShows/words and memoShows/oneWord, the names the reporter in main
// refers to.
BENCHMARK_CAPTURE(memoShows, words, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(memoShows, oneWord, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(gridShows, oneWord, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    // The application must exist before any widget the benchmarks create.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TERRAL.mdb"));
    if (!makeDatabase(path))
        return 1;
    try {
        g_store = store::Store::open(path);
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    bench::RatioReporter reporter({{"memoShows/words", "plainWordsFloor", 1.5},
                                   {"memoShows/oneWord", "plainWordsFloor", 1.5},
                                   {"gridShows/oneWord", "plainWordsFloor", 0.05}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Closes the store while the temporary folder holding its file still exists.
    g_store.reset();
    return 0;
}
