#include "reports/reportprint.h"
#include "core/error.h"
#include "core/messages.h"
#include "documents/documentheading.h"
#include "reports/reportkinds.h"
#include "store/store.h"
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace terral {

namespace {

// What each line of a report's web page means to the layout. The composers write these exact
// lines; anything else is content.
enum class Role { Content, TableStart, TableEnd, RowStart, RowEnd, CellStart, CellEnd, Break, BigType, TypeEnd, Ignored };

Role roleOf(const QString &line)
{
    if (line.isEmpty())
        return Role::Ignored;
    if (line == QLatin1String("   <td valign=top >"))
        return Role::CellStart;
    if (line == QLatin1String("   </td>"))
        return Role::CellEnd;
    if (line == QLatin1String(" <tr>"))
        return Role::RowStart;
    if (line == QLatin1String("</tr> "))
        return Role::RowEnd;
    if (line == QLatin1String("<BR>"))
        return Role::Break;
    if (line == QLatin1String("<Font Size = 5>"))
        return Role::BigType;
    if (line == QLatin1String("</Font>"))
        return Role::TypeEnd;
    if (line == QLatin1String("<Font Size = 2>") || line == QLatin1String("<B><U>")
        || line == QLatin1String("</B></U>"))
        return Role::Ignored;
    if (line.startsWith(QLatin1String("<table")))
        return Role::TableStart;
    if (line == QLatin1String("</table>"))
        return Role::TableEnd;
    return Role::Content;
}

// The text a browser shows for a content line: tags dropped, entities read, white space collapsed.
QString shownText(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = line.indexOf(QLatin1Char('>'), i);
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('&')) {
            static const struct {
                QLatin1String entity;
                QChar shown;
            } entities[] = {{QLatin1String("&nbsp;"), QLatin1Char(' ')},
                            {QLatin1String("&amp;"), QLatin1Char('&')},
                            {QLatin1String("&lt;"), QLatin1Char('<')},
                            {QLatin1String("&gt;"), QLatin1Char('>')}};
            bool known = false;
            for (const auto &e : entities)
                if (QStringView(line).mid(i).startsWith(e.entity)) {
                    out += e.shown;
                    i += e.entity.size() - 1;
                    known = true;
                    break;
                }
            if (!known)
                out += c;
        } else {
            out += c;
        }
    }
    return out.simplified();
}

struct Cell {
    QString text;
    bool bold = false;
    bool underlined = false;
};

// A piece laid out as a whole: a table row, a line of text outside the tables, or a break; or where
// a planting begins (its season, start, plot and crop as cells) and ends.
struct Block {
    enum Kind : char { Row, Paragraph, Break, PlantingBegins, PlantingEnds };
    Kind kind = Row;
    bool big = false;
    std::vector<Cell> cells;
};

// Reads a report's lines one at a time and hands each block to `take` as soon as it is complete.
class BlockParser
{
public:
    template <typename Take>
    void feed(const QString &line, Take &&take)
    {
        switch (roleOf(line)) {
        case Role::RowStart:
            m_inRow = true;
            m_row.cells.clear();
            break;
        case Role::RowEnd:
            if (m_inRow)
                take(m_row);
            m_inRow = false;
            break;
        case Role::CellStart:
            m_inCell = true;
            m_cell = Cell();
            break;
        case Role::CellEnd:
            if (m_inCell) {
                m_cell.text = m_cell.text.simplified();
                m_row.cells.push_back(m_cell);
            }
            m_inCell = false;
            break;
        case Role::Break:
            if (!m_inCell)
                take(Block{Block::Break, false, {}});
            break;
        case Role::BigType: m_big = true; break;
        case Role::TypeEnd: m_big = false; break;
        case Role::TableStart:
        case Role::TableEnd:
        case Role::Ignored: break;
        case Role::Content: {
            const bool bold = line.contains(QLatin1String("<B>"));
            const QString text = shownText(line);
            if (m_inCell) {
                m_cell.text += QLatin1Char(' ') + text;
                m_cell.bold = m_cell.bold || bold;
                m_cell.underlined = m_cell.underlined || line.contains(QLatin1String("<U>"));
            } else if (!text.isEmpty()) {
                take(Block{Block::Paragraph, m_big, {Cell{text, bold || m_big, false}}});
            }
            break;
        }
        }
    }

private:
    Block m_row;
    Cell m_cell;
    bool m_inRow = false, m_inCell = false, m_big = false;
};

// The composed report as its blocks in a temporary file, written as the composer goes and read
// back from the start as often as the layout asks, a window at a time. Composing once keeps every
// pass on the same data (one read snapshot) and spares the database two more readings.
// Thrown from inside the work when the progress asks to stop; caught where the work began.
struct LayoutStopped {};

void askToCarryOn(const LayoutProgress *progress, int page, int pages)
{
    if (progress && progress->carryOn && !progress->carryOn(page, pages))
        throw LayoutStopped();
}

class ReportSpool : public LineSink, public PlantingMarks
{
public:
    explicit ReportSpool(const LayoutProgress *progress = nullptr)
        : m_progress(progress), m_file(QDir::tempPath() + QStringLiteral("/terral-relatorio-XXXXXX"))
    {
        if (!m_file.open())
            fail();
    }

    void append(const QString &line) override
    {
        m_parser.feed(line, [this](const Block &b) { write(b); });
    }

    void plantingBegins(const QString &season, const QString &start, const QString &plot,
                        const QString &crop) override
    {
        write(Block{Block::PlantingBegins, false, {Cell{season}, Cell{start}, Cell{plot}, Cell{crop}}});
    }

    void plantingEnds() override { write(Block{Block::PlantingEnds, false, {}}); }

    void finish()
    {
        writeOut();
        if (!m_file.flush())
            fail();
    }

    // Hands every block to `take`, in the order written.
    template <typename Take>
    void forEach(Take &&take)
    {
        if (!m_file.seek(0))
            fail();
        m_window.clear();
        m_at = 0;
        Block b;
        while (more()) {
            const auto head = reinterpret_cast<const uchar *>(bytes(1));
            b.kind = Block::Kind(head[0] & 0x0f);
            b.big = head[0] & 0x10;
            b.cells.resize(size_t(length()));
            for (Cell &c : b.cells) {
                const uchar flags = uchar(*bytes(1));
                c.bold = flags & 1;
                c.underlined = flags & 2;
                const qsizetype n = length();
                c.text = n == 0 ? QString() : QString(reinterpret_cast<const QChar *>(bytes(2 * n)), n);
            }
            take(b);
        }
    }

private:
    static constexpr qsizetype chunk = 1 << 18;

    [[noreturn]] void fail()
    {
        throw terral::Error(messages::cannotCreateFile(QDir::toNativeSeparators(m_file.fileName()),
                                                       m_file.errorString()));
    }

    void putLength(qsizetype n)
    {
        if (n < 255) {
            m_out.append(char(n));
        } else {
            const quint32 v = quint32(n);
            m_out.append(char(255));
            m_out.append(reinterpret_cast<const char *>(&v), sizeof v);
        }
    }

    // Texts go as UTF-16, as the layout holds them: read back without decoding.
    void write(const Block &b)
    {
        m_out.append(char(b.kind | (b.big ? 0x10 : 0)));
        putLength(qsizetype(b.cells.size()));
        for (const Cell &c : b.cells) {
            m_out.append(char((c.bold ? 1 : 0) | (c.underlined ? 2 : 0)));
            putLength(c.text.size());
            m_out.append(reinterpret_cast<const char *>(c.text.utf16()), 2 * c.text.size());
        }
        if (m_out.size() >= chunk) {
            writeOut();
            // A long composition can be stopped too, a chunk at a time.
            askToCarryOn(m_progress, 0, 0);
        }
    }

    void writeOut()
    {
        if (!m_out.isEmpty() && m_file.write(m_out) != m_out.size())
            fail();
        m_out.clear();
    }

    // Whether a block is left to read.
    bool more()
    {
        if (m_at < m_window.size())
            return true;
        fill(1);
        return m_at < m_window.size();
    }

    // The next `n` bytes; the window grows only for a block longer than it.
    const char *bytes(qsizetype n)
    {
        if (m_window.size() - m_at < n) {
            fill(n);
            if (m_window.size() - m_at < n)
                throw terral::Error(messages::cannotCreateFile(QDir::toNativeSeparators(m_file.fileName()),
                                                               QStringLiteral("Unexpected end of file")));
        }
        const char *p = m_window.constData() + m_at;
        m_at += n;
        return p;
    }

    qsizetype length()
    {
        const uchar first = uchar(*bytes(1));
        if (first < 255)
            return first;
        quint32 v;
        std::memcpy(&v, bytes(sizeof v), sizeof v);
        return qsizetype(v);
    }

    void fill(qsizetype n)
    {
        m_window.remove(0, m_at);
        m_at = 0;
        while (m_window.size() < n || m_window.size() < chunk) {
            const qsizetype had = m_window.size();
            m_window.resize(std::max(n, chunk));
            const qint64 got = m_file.read(m_window.data() + had, m_window.size() - had);
            if (got < 0)
                fail();
            m_window.resize(had + got);
            if (got == 0)
                break;
        }
    }

    const LayoutProgress *m_progress;
    QTemporaryFile m_file;
    BlockParser m_parser;
    QByteArray m_out, m_window;
    qsizetype m_at = 0;
};

constexpr double tableType = 8;      // points, as "Font Size = 2" reads on paper
constexpr double paragraphType = 9;
constexpr double titleType = 16;
constexpr double smallestType = 5;
constexpr double cellPadding = 3;    // left and right of a cell's text
constexpr double rowPadding = 1;     // above and below a row's texts

// The rows a page that continues a planting starts with: the captions and values of the planting's
// heading, "(continuação)" where the first page says what the figures are.
struct Continuation {
    Block captions, values;

    explicit Continuation(const Block &planting)
    {
        for (const char *caption : {"SAFRA", "INICIO", "TALHÃO", "CULTURA"})
            captions.cells.push_back(Cell{QString::fromUtf8(caption), true, true});
        for (const Cell &c : planting.cells)
            values.cells.push_back(Cell{c.text.simplified()});
        values.cells.push_back(Cell{QStringLiteral("(continuação)"), true, false});
    }
};

class ReportLayout
{
public:
    ReportLayout(ReportSpool &spool, const print::PageHeading &heading, QPainter &painter, const QRectF &page,
                 const std::function<void()> &nextPage, const LayoutProgress *progress)
        : m_spool(spool), m_heading(heading), m_painter(painter), m_page(page), m_body(print::bodyOf(page)),
          m_nextPage(nextPage), m_progress(progress)
    {
        fitColumns();
        makeTypes();
    }

    int run()
    {
        m_pages = walk(false);
        walk(true);
        return m_pages;
    }

private:
    struct Type {
        QFont font;
        QFontMetricsF metrics;
        double lineSpacing;
    };

    Type makeType(double points, bool bold, bool underlined = false) const
    {
        QFont f = print::font(points, bold);
        f.setUnderline(underlined);
        const QFontMetricsF m(f, m_painter.device());
        return {f, m, m.lineSpacing()};
    }

    // Fonts and their metrics are costly to make; a report has only these.
    void makeTypes()
    {
        m_types.clear();
        for (int underlined = 0; underlined < 2; ++underlined)
            for (int bold = 0; bold < 2; ++bold)
                m_types.push_back(makeType(m_tableType, bold, underlined));
        m_types.push_back(makeType(paragraphType, false));
        m_types.push_back(makeType(paragraphType, true));
        m_types.push_back(makeType(titleType, true));
    }

    // Every table of the report shares the column widths: the plantings' tables then line up.
    void fitColumns()
    {
        const QFont plain = print::font(tableType), bold = print::font(tableType, true);
        const QFontMetricsF plainMetrics(plain, m_painter.device()), boldMetrics(bold, m_painter.device());
        std::vector<double> natural, shortest;
        const auto measure = [&](const Block &b) {
            if (natural.size() < b.cells.size()) {
                natural.resize(b.cells.size(), 0);
                shortest.resize(b.cells.size(), 0);
            }
            for (size_t c = 0; c < b.cells.size(); ++c) {
                const QFontMetricsF &m = b.cells[c].bold ? boldMetrics : plainMetrics;
                const QString &text = b.cells[c].text;
                const double whole = m.horizontalAdvance(text);
                natural[c] = std::max(natural[c], whole);
                if (whole > shortest[c]) // only then can a word be the widest yet
                    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        shortest[c] = std::max(shortest[c], m.horizontalAdvance(word));
            }
        };
        m_spool.forEach([&](const Block &b) {
            if (b.kind == Block::Row) {
                measure(b);
            } else if (b.kind == Block::PlantingBegins) {
                const Continuation heading(b);
                measure(heading.captions);
                measure(heading.values);
            }
        });
        const double room = m_page.width() - 2 * cellPadding * double(natural.size());
        double naturalSum = 0, shortestSum = 0;
        for (size_t c = 0; c < natural.size(); ++c) {
            naturalSum += natural[c];
            shortestSum += shortest[c];
        }
        m_tableType = tableType;
        std::vector<double> text = natural;
        if (naturalSum > room) {
            if (shortestSum <= room) {
                // Every column gets its longest word; what is left goes where texts are longer.
                const double spare = room - shortestSum, wanted = naturalSum - shortestSum;
                for (size_t c = 0; c < text.size(); ++c)
                    text[c] = shortest[c] + spare * (natural[c] - shortest[c]) / wanted;
            } else {
                const double scale = std::max(0.0, room) / shortestSum;
                m_tableType = std::max(smallestType, tableType * scale);
                for (size_t c = 0; c < text.size(); ++c)
                    text[c] = shortest[c] * scale;
            }
        }
        m_columns.clear();
        for (double w : text)
            m_columns.push_back(w + 2 * cellPadding);
    }

    // The lines a text takes at `width`, breaking at spaces, or inside a word too long for it.
    int lineCount(const QString &text, const Type &t, double width) const
    {
        if (text.isEmpty() || t.metrics.horizontalAdvance(text) <= width)
            return 1;
        QTextLayout layout(text, t.font, m_painter.device());
        return layOut(layout, width, 0);
    }

    static int layOut(QTextLayout &layout, double width, double lineSpacing)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, n * lineSpacing));
            ++n;
        }
        layout.endLayout();
        return std::max(1, n);
    }

    const Type &blockType(const Block &b, const Cell &c) const
    {
        if (b.kind == Block::Row)
            return m_types[size_t((c.underlined ? 2 : 0) + (c.bold ? 1 : 0))];
        if (b.kind == Block::Paragraph)
            return m_types[b.big ? 6 : c.bold ? 5 : 4];
        return m_types[0];
    }

    double cellWidth(const Block &b, size_t c) const
    {
        if (b.kind == Block::Paragraph)
            return m_page.width() - 2 * cellPadding;
        return c < m_columns.size() ? m_columns[c] - 2 * cellPadding : 0;
    }

    double padding(const Block &b) const { return b.kind == Block::Row ? rowPadding : b.big ? 4 : 1; }

    double height(const Block &b, double &lineSpacing) const
    {
        if (b.kind == Block::Break) {
            lineSpacing = m_types[0].lineSpacing;
            return lineSpacing;
        }
        int lines = 1;
        lineSpacing = 0;
        for (size_t c = 0; c < b.cells.size(); ++c) {
            const Type &t = blockType(b, b.cells[c]);
            lineSpacing = std::max(lineSpacing, t.lineSpacing);
            lines = std::max(lines, lineCount(b.cells[c].text, t, cellWidth(b, c)));
        }
        if (lineSpacing == 0)
            lineSpacing = m_types[0].lineSpacing;
        return lines * lineSpacing + 2 * padding(b);
    }

    void paint(const Block &b, double top, double lineSpacing)
    {
        double x = 0;
        for (size_t c = 0; c < b.cells.size(); ++c) {
            const Cell &cell = b.cells[c];
            const double width = cellWidth(b, c);
            if (!cell.text.isEmpty()) {
                const Type &t = blockType(b, cell);
                const QPointF at(x + cellPadding, top + padding(b));
                m_painter.setFont(t.font);
                m_painter.setPen(b.kind == Block::Row ? Qt::black : QColor(0, 0, 128));
                if (t.metrics.horizontalAdvance(cell.text) <= width) {
                    m_painter.drawText(QRectF(at, QSizeF(width, lineSpacing)), Qt::AlignLeft | Qt::AlignVCenter,
                                       cell.text);
                } else {
                    QTextLayout layout(cell.text, t.font, m_painter.device());
                    layOut(layout, width, lineSpacing);
                    layout.draw(&m_painter, at);
                }
            }
            x += width + 2 * cellPadding;
        }
    }

    // Lays out (and with `draw`, paints) every page; returns how many there are.
    int walk(bool draw)
    {
        int page = 0;
        double y = m_body.top();
        double top = y; // below the frame and any continued planting's heading
        std::optional<Continuation> planting;
        int plantingRows = 0; // of the open planting, placed so far
        const auto newPage = [&] {
            if (page > 0 && draw)
                m_nextPage();
            ++page;
            // Between pages: the count pass reports no total yet.
            askToCarryOn(m_progress, page, draw ? m_pages : 0);
            if (draw)
                print::drawFrame(m_painter, m_page, m_heading, page, m_pages);
            y = m_body.top();
            if (planting && plantingRows > 0)
                for (const Block *row : {&planting->captions, &planting->values}) {
                    double lineSpacing = 0;
                    const double h = height(*row, lineSpacing);
                    if (draw)
                        paint(*row, y, lineSpacing);
                    y += h;
                }
            top = y;
        };
        newPage();
        m_spool.forEach([&](const Block &b) {
            if (b.kind == Block::PlantingBegins) {
                planting.emplace(b);
                plantingRows = 0;
                return;
            }
            if (b.kind == Block::PlantingEnds) {
                planting.reset();
                return;
            }
            double lineSpacing = 0;
            const double h = height(b, lineSpacing);
            if (b.kind == Block::Break && y == top)
                return; // no gap at the top of a page
            // A planting's first row keeps a row's room below it: a page never ends with its captions.
            double wanted = h;
            if (planting && plantingRows == 0 && b.kind == Block::Row) {
                double spacing = 0;
                wanted += height(planting->values, spacing);
            }
            if (y + wanted > m_body.bottom() && y > top)
                newPage();
            if (planting && b.kind == Block::Row)
                ++plantingRows;
            if (h <= m_body.bottom() - top) {
                if (draw)
                    paint(b, y, lineSpacing);
                y += h;
                return;
            }
            // Taller than a page: cut between its lines, a page's worth at a time.
            const double pad = padding(b);
            double shown = 0;
            for (bool first = true; shown < h; first = false) {
                if (!first)
                    newPage();
                const double perPage =
                    std::max(1.0, std::floor((m_body.bottom() - top - pad) / lineSpacing)) * lineSpacing;
                const double slice = std::min(h - shown, first ? pad + perPage : perPage);
                if (draw) {
                    m_painter.save();
                    m_painter.setClipRect(QRectF(0, top, m_page.width(), slice));
                    paint(b, top - shown, lineSpacing);
                    m_painter.restore();
                }
                shown += slice;
                y = top + slice;
            }
        });
        return page;
    }

    ReportSpool &m_spool;
    const print::PageHeading &m_heading;
    QPainter &m_painter;
    const QRectF m_page, m_body;
    const std::function<void()> &m_nextPage;
    const LayoutProgress *m_progress;
    std::vector<double> m_columns;
    std::vector<Type> m_types;
    double m_tableType = tableType;
    int m_pages = 0;
};

} // namespace

print::PageHeading reportHeading(store::Store &store, const QString &kind, const ReportFilters &filters)
{
    const DocumentHeading h = readHeading(store, filters);
    QString farm = h.farm;
    if (!h.town.isEmpty())
        farm += (farm.isEmpty() ? QString() : QStringLiteral(" – ")) + h.town;
    QString shown = filterText(filters);
    const ReportKind *k = findReportKind(kind);
    if (k && k->usesSupplier)
        shown += QStringLiteral(" · Fornecedor: ") + (filters.supplier.isEmpty() ? QStringLiteral("todos") : filters.supplier);
    return {kind, farm, shown, h.date};
}

namespace {
int paintSpool(ReportSpool &spool, const print::PageHeading &heading, QPainter &painter, const QRectF &page,
               const std::function<void()> &nextPage, const LayoutProgress *progress = nullptr)
{
    return ReportLayout(spool, heading, painter, page, nextPage, progress).run();
}
} // namespace

int paintReport(store::Store &store, const QString &kind, const ReportFilters &filters,
                const print::PageHeading &heading, QPainter &painter, const QRectF &page,
                const std::function<void()> &nextPage)
{
    ReportSpool spool;
    composeReport(store, spool, kind, filters, &spool);
    spool.finish();
    return paintSpool(spool, heading, painter, page, nextPage);
}

bool generateReportPdf(store::Store &store, const QString &kind, const ReportFilters &filters, OpenDocument open,
                       const LayoutProgress *progress, int *plantings)
{
    const QString file = QString::fromLatin1(reportPdfFile);
    try {
        // Composed before the file is made: a report refused on the way touches no file.
        ReportSpool spool(progress);
        const int listed = composeReport(store, spool, kind, filters, &spool);
        if (plantings)
            *plantings = listed;
        spool.finish();
        const print::PageHeading heading = reportHeading(store, kind, filters);
        // A stop leaves the document uncommitted: the earlier file stays whole.
        print::savePdf(file, [&](QPdfWriter &writer) {
            const QRectF page = print::setUpA4(writer, kind);
            QPainter painter(&writer);
            paintSpool(spool, heading, painter, page, [&] { writer.newPage(); }, progress);
        });
    } catch (const LayoutStopped &) {
        return false;
    }
    if (open == OpenDocument::Yes)
        document::open(file);
    return true;
}

} // namespace terral
