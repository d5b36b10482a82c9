/*
 * Turns a Markdown manual into a paged book. load() parses the text into a QTextDocument, attaches
 * each picture found beside the Markdown file, and gathers every problem in m_errors instead of
 * stopping at the first one. write() runs load() itself when no document exists yet, and refuses
 * to go on while any error is recorded. It then binds the document to the device, styles it in
 * device units, splits it into pages and records the page of each chapter and section. From those
 * entries it builds a separate contents document, then paints the cover, the contents pages and
 * the footed body pages through one painter.
 */
#include "manualbook.h"
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

namespace terralmanual {

namespace {

const QColor headingColor(0x1b, 0x5e, 0x20);
const QColor footerColor(0x55, 0x55, 0x55);
const char *const bookFont = "DejaVu Sans";

// Every font in the book is made here, so the family is set in one place. Sizes are in points, so
// they follow the resolution of whatever device the document is bound to.
QFont font(double points, bool bold = false)
{
    QFont f(QString::fromLatin1(bookFont));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Where the block's first line sits in the laid-out document.
double blockTop(const QTextBlock &block)
{
    // The layout's position is the block's top in the document, and line positions are relative to
    // it. A block with no lines falls back to the block's own top.
    const QTextLayout *layout = block.layout();
    if (layout->lineCount() == 0)
        return layout->position().y();
    return layout->position().y() + layout->lineAt(0).y();
}

QList<QTextFragment> imageFragments(QTextDocument &document)
{
    // The fragments are collected into a list before any caller edits them, so formats can be
    // changed without walking blocks that are being changed at the same time.
    QList<QTextFragment> images;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images << it.fragment();
    return images;
}

// Pages of a document laid out with a page size, drawn one per device page.
void drawPage(QPainter &painter, QTextDocument &document, int index, double width, double height)
{
    painter.save();
    // For index 2 with a height of 1000, the painter is shifted up by 2000 and only the band from
    // 2000 to 3000 is drawn, so the third page lands at the top of the device page.
    painter.translate(0, -index * height);
    document.drawContents(&painter, QRectF(0, index * height, width, height));
    painter.restore();
}

} // namespace

ManualBook::ManualBook(const QString &markdownFile, Cover cover)
    : m_markdownFile(markdownFile), m_cover(std::move(cover))
{
}

ManualBook::~ManualBook() = default;

bool ManualBook::load()
{
    // Errors are cleared first, so a repeated load reports only its own problems.
    m_errors.clear();
    QFile file(m_markdownFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errors << QStringLiteral("Não foi possível ler \"%1\": %2").arg(m_markdownFile, file.errorString());
        return false;
    }
    // Each load makes a new document, which replaces the earlier one together with its resources.
    m_body = std::make_unique<QTextDocument>();
    m_body->setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);

    const QDir folder = QFileInfo(m_markdownFile).absoluteDir();
    // Names are resolved against the Markdown file's folder. The resource is registered under the
    // name exactly as written, which is the name the document asks for. Each missing picture is
    // reported, not only the first.
    for (const QTextFragment &f : imageFragments(*m_body)) {
        const QString name = f.charFormat().toImageFormat().name();
        const QImage image(folder.filePath(name));
        if (image.isNull())
            m_errors << QStringLiteral("Figura não encontrada: \"%1\"").arg(folder.filePath(name));
        else
            m_body->addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    // An empty icon path is allowed. A path that is given must point to an SVG that parses.
    if (!m_cover.iconFile.isEmpty() && !QSvgRenderer(m_cover.iconFile).isValid())
        m_errors << QStringLiteral("Ícone não encontrado: \"%1\"").arg(m_cover.iconFile);
    return m_errors.isEmpty();
}

void ManualBook::styleBody(double contentWidth, double pageHeight)
{
    // With no document margin, the page size set in write() is the whole printable area of the
    // device.
    m_body->setDocumentMargin(0);
    m_body->setDefaultFont(font(10.5));

    bool firstChapter = true;
    for (QTextBlock b = m_body->begin(); b.isValid(); b = b.next()) {
        QTextCursor cursor(b);
        QTextBlockFormat format = b.blockFormat();
        const int level = format.headingLevel();
        if (level > 0) {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Level 1 gets 20 pt and level 2 gets 14 pt. qBound keeps the index inside the six
            // sizes.
            const double sizes[] = {20, 14, 12, 11, 11, 11};
            QTextCharFormat heading;
            heading.setFont(font(sizes[qBound(1, level, 6) - 1], true));
            heading.setForeground(headingColor);
            cursor.mergeCharFormat(heading);
            // Spacing is a share of the page height. With a page height of 3000, a level 2 heading
            // gets 60 above it and 24 below it.
            format.setTopMargin(level == 1 ? 0 : pageHeight * 0.02);
            format.setBottomMargin(pageHeight * (level == 1 ? 0.02 : 0.008));
            // Each chapter on a page of its own, so a farmer can print just the one they need.
            if (level == 1 && !firstChapter)
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            if (level == 1)
                firstChapter = false;
        } else if (format.nonBreakableLines()) {
            // Commands to type: shaded, lines kept together.
            format.setBackground(QColor(0xf0, 0xf0, 0xf0));
            format.setLeftMargin(contentWidth * 0.02);
            // Only the last block in a run of code lines gets space below it, so the run reads as
            // one shaded box.
            if (!b.next().blockFormat().nonBreakableLines())
                format.setBottomMargin(pageHeight * 0.012);
        } else if (b.textList()) {
            // Only the last item of a list gets space below it, which separates the list from what
            // follows.
            if (b.next().textList() != b.textList())
                format.setBottomMargin(pageHeight * 0.008);
        } else if (!b.text().trimmed().isEmpty()) {
            format.setBottomMargin(pageHeight * 0.008);
            format.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
        }
        QTextCursor(b).setBlockFormat(format);
    }

    // Tables (the buttons, the messages) with room around the text.
    for (QTextFrame *frame : m_body->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(1);
            format.setBorderBrush(QColor(0x99, 0x99, 0x99));
            format.setCellPadding(contentWidth * 0.006);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setTopMargin(pageHeight * 0.006);
            format.setBottomMargin(pageHeight * 0.012);
            table->setFormat(format);
        }
    }

    // Screenshots as wide as the text, but never so tall that one fills the page.
    for (const QTextFragment &f : imageFragments(*m_body)) {
        QTextImageFormat image = f.charFormat().toImageFormat();
        const QImage picture = m_body->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        if (picture.isNull())
            continue;
        // Image sizes are taken in screen pixels and scaled to the device by the layout.
        double width = contentWidth * 0.9 / m_deviceScale;
        double height = width * picture.height() / picture.width();
        if (height > pageHeight * 0.5 / m_deviceScale) {
            height = pageHeight * 0.5 / m_deviceScale;
            width = height * picture.width() / picture.height();
        }
        image.setWidth(width);
        image.setHeight(height);
        // The selection covers exactly the image character. setCharFormat replaces the whole
        // format, and the format carries the image's name with it.
        QTextCursor cursor(m_body.get());
        cursor.setPosition(f.position());
        cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
        QTextBlockFormat centred = cursor.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
    }
}

void ManualBook::collectContents(double pageHeight)
{
    m_contents.clear();
    for (QTextBlock b = m_body->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level != 1 && level != 2)
            continue;
        // The page is counted from the body's first page, which matches the footer. A heading
        // whose top is at 7500, with a page height of 3000, is on page floor(2.5) + 1 = 3.
        m_contents << ContentsEntry{level, b.text().trimmed(), int(std::floor(blockTop(b) / pageHeight)) + 1};
    }
}

std::unique_ptr<QTextDocument> ManualBook::contentsDocument(QPagedPaintDevice &device) const
{
    auto toc = std::make_unique<QTextDocument>();
    // Binding the device makes point sizes measure the same way as in the body.
    toc->documentLayout()->setPaintDevice(&device);
    toc->setDocumentMargin(0);
    toc->setDefaultFont(font(10.5));
    QTextCursor cursor(toc.get());

    QTextBlockFormat titleBlock;
    titleBlock.setBottomMargin(device.height() * 0.03);
    QTextCharFormat titleChars;
    titleChars.setFont(font(20, true));
    titleChars.setForeground(headingColor);
    cursor.setBlockFormat(titleBlock);
    cursor.insertText(QStringLiteral("Sumário"), titleChars);

    const double right = device.width();
    for (const ContentsEntry &e : m_contents) {
        QTextBlockFormat line;
        const double indent = e.level == 1 ? 0 : right * 0.05;
        line.setLeftMargin(indent);
        // The tab stop puts each page number flush at the right, just short of the edge. It is
        // divided by m_deviceScale, so this must run after write() has set that value.
        line.setTabPositions({QTextOption::Tab((right - indent) * 0.995 / m_deviceScale, QTextOption::RightTab)});
        line.setTopMargin(e.level == 1 ? device.height() * 0.012 : 0);
        line.setBottomMargin(device.height() * 0.003);
        cursor.insertBlock(line);
        QTextCharFormat chars;
        chars.setFont(font(e.level == 1 ? 11 : 10, e.level == 1));
        cursor.insertText(e.title + QLatin1Char('\t') + QString::number(e.page), chars);
    }
    return toc;
}

bool ManualBook::write(QPagedPaintDevice &device)
{
    // Any error left by an earlier load() stops the write, even when the document exists.
    if ((!m_body && !load()) || !m_errors.isEmpty())
        return false;

    const double width = device.width();
    const double fullHeight = device.height();
    // A band of two and a half 8 pt lines is kept free at the foot of every page.
    const double footer = QFontMetricsF(font(8), &device).height() * 2.5;
    const double bodyHeight = fullHeight - footer;

    // The order matters. The device is bound before styling so sizes are measured at its
    // resolution. Styling comes before the page size and page count. Contents are collected only
    // once the final layout exists.
    m_body->documentLayout()->setPaintDevice(&device);
    // A device at 300 dpi gives a scale of 3.125.
    m_deviceScale = device.logicalDpiY() / 96.0;
    styleBody(width, bodyHeight);
    m_body->setPageSize(QSizeF(width, bodyHeight));
    m_bodyPages = m_body->pageCount();
    collectContents(bodyHeight);

    std::unique_ptr<QTextDocument> toc = contentsDocument(device);
    toc->setPageSize(QSizeF(width, bodyHeight));
    m_contentsPages = toc->pageCount();

    QPainter painter;
    if (!painter.begin(&device)) {
        m_errors << QStringLiteral("Não foi possível começar a gravar o PDF.");
        return false;
    }

    // Cover.
    double y = fullHeight * 0.22;
    if (!m_cover.iconFile.isEmpty()) {
        const double side = width * 0.28;
        QSvgRenderer(m_cover.iconFile).render(&painter, QRectF((width - side) / 2, y, side, side));
        y += side + fullHeight * 0.05;
    }
    const auto coverLine = [&](const QString &text, const QFont &f, const QColor &color, double gapAfter) {
        painter.setFont(f);
        painter.setPen(color);
        // boundingRect returns the wrapped height, so y moves below the text as it is actually
        // drawn.
        const QRectF box = painter.boundingRect(QRectF(0, y, width, fullHeight), Qt::AlignHCenter | Qt::TextWordWrap, text);
        painter.drawText(box, Qt::AlignHCenter | Qt::TextWordWrap, text);
        y = box.bottom() + gapAfter;
    };
    coverLine(m_cover.title, font(26, true), headingColor, fullHeight * 0.02);
    coverLine(m_cover.subtitle, font(14), Qt::black, fullHeight * 0.2);
    coverLine(m_cover.edition, font(11), footerColor, 0);

    // The cover takes the first page, so every later page begins with newPage().
    for (int i = 0; i < m_contentsPages; ++i) {
        device.newPage();
        drawPage(painter, *toc, i, width, bodyHeight);
    }

    painter.setFont(font(8));
    for (int i = 0; i < m_bodyPages; ++i) {
        device.newPage();
        drawPage(painter, *m_body, i, width, bodyHeight);
        // The rule sits 70% of the footer band above the bottom edge. Title and page number sit
        // bottom-aligned beneath it.
        const double line = fullHeight - footer * 0.7;
        // A pen width of 0 is a cosmetic pen, one device pixel wide.
        painter.setPen(QPen(footerColor, 0));
        painter.drawLine(QPointF(0, line), QPointF(width, line));
        const QRectF foot(0, line, width, footer * 0.7);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, m_cover.title);
        // The numbering counts body pages only. The cover and contents pages are not part of N.
        painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Página %1 de %2").arg(i + 1).arg(m_bodyPages));
    }
    painter.end();
    return true;
}

} // namespace terralmanual
