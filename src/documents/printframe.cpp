/*
 * Draws the frame every printed page shares and streams a PDF to the disk. savePdf checks the
 * target name, creates a document file through the installed document storage and wraps it in a
 * sequential device that the PDF writer fills while `paint` draws. Only after the writer is gone
 * is the device's first refusal checked, then the file is flushed, synced and committed in that
 * order; any failed step cancels the file and throws the "Cannot create file" error, so the
 * earlier document stays.
 */
#include "documents/printframe.h"
#include "core/outputdocument.h"
#include "core/messages.h"
#include "core/services.h"
#include "core/error.h"
#include "store/value.h"
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

namespace terral::print {

namespace {

const QColor navy(0, 0, 128);

// Hands what the PDF writer produces straight to the document file; the first refusal is kept
// and everything after it is dropped.
class DocumentDevice : public QIODevice
{
public:
    // Holds a reference only: the document file must outlive the device.
    explicit DocumentDevice(DocumentFile &file) : m_file(file) {}
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Once one write is refused, later bytes never reach the file; failed() is what reports it
        // afterwards.
        if (!m_failed && !m_file.write(data, size))
            m_failed = true;
        // Told the truth, the writer would stop mid-object; the failure is reported once it is done.
        return size;
    }

private:
    DocumentFile &m_file;
    bool m_failed = false;
};

// A text drawn at its natural size when it fits the width, smaller when it does not.
void drawFitted(QPainter &p, const QRectF &r, Qt::Alignment align, const QString &text, QFont f)
{
    const double width = QFontMetricsF(f).horizontalAdvance(text);
    // Example: a text 200 pt wide in a 100 pt rectangle at 10 pt is drawn at 5 pt; the width check
    // keeps an empty text from dividing by zero.
    if (width > r.width() && width > 0)
        f.setPointSizeF(f.pointSizeF() * r.width() / width);
    p.setFont(f);
    p.drawText(r, align | Qt::AlignVCenter, text);
}

} // namespace

QFont font(double points, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QRectF bodyOf(const QRectF &page)
{
    // On the A4 landscape page of setUpA4, about 786 by 539 pt, the body starts 44 pt down and is
    // about 477 pt tall.
    return QRectF(0, headingHeight, page.width(), page.height() - headingHeight - footerHeight);
}

void drawFrame(QPainter &p, const QRectF &page, const PageHeading &h, int number, int pages)
{
    // Saved and restored so the pen and font set here do not leak into the body drawn after.
    p.save();
    p.setPen(navy);
    // The title keeps its size; the farm shares the line with it and gives way when long.
    const QFont titleFont = font(14, true);
    p.setFont(titleFont);
    // The 16 pt gap keeps the farm clear of the title; a title wider than the page leaves the farm
    // no room rather than a negative width.
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(h.title) + 16;
    p.drawText(QRectF(0, 0, page.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, h.title);
    drawFitted(p, QRectF(titleWidth, 0, std::max(0.0, page.width() - titleWidth), 20), Qt::AlignRight, h.farm,
               font(10, true));
    const QString date = QStringLiteral("Emitido em ") + store::valuetext::formatDate(h.date);
    const QFont small = font(8.5);
    // The date keeps its room on the right; the filters are fitted into what is left.
    const double dateWidth = QFontMetricsF(small).horizontalAdvance(date) + 16;
    drawFitted(p, QRectF(0, 22, std::max(0.0, page.width() - dateWidth), 14), Qt::AlignLeft, h.filters, small);
    p.setFont(small);
    p.drawText(QRectF(0, 22, page.width(), 14), Qt::AlignRight | Qt::AlignVCenter, date);
    p.setPen(QPen(navy, 0.8));
    // The rule sits at 39 pt, inside the 44 pt heading height bodyOf leaves.
    p.drawLine(QPointF(0, 39), QPointF(page.width(), 39));
    p.setFont(font(8));
    // Footer texts share the last 14 pt of the page, within the 18 pt footer height.
    p.drawText(QRectF(0, page.height() - 14, page.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(applicationTitle));
    p.drawText(QRectF(0, page.height() - 14, page.width(), 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Página %1 de %2").arg(number).arg(pages));
    p.restore();
}

QRectF setUpA4(QPdfWriter &writer, const QString &title)
{
    // At 72 units per inch a painter unit is one point, so the point margins and rectangles here
    // match the drawing.
    writer.setResolution(72); // one unit, one point
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(28, 28, 28, 28),
                                     QPageLayout::Point));
    writer.setTitle(title);
    writer.setCreator(QString::fromLatin1(applicationTitle));
    QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
    // Moved to the origin so drawFrame and bodyOf can measure from (0, 0).
    page.moveTo(0, 0);
    return page;
}

void savePdf(const QString &fileName, const std::function<void(QPdfWriter &)> &paint)
{
    // The storage's target, not the bare name, is what is checked and what an error names.
    const QString target = services().documents->target(fileName);
    document::refuseForeignName(target);
    const std::unique_ptr<DocumentFile> f = services().documents->create(fileName);
    const auto fail = [&] {
        // The reason is read before cancel drops the temporary file.
        const QString why = f->errorString();
        f->cancel();
        throw terral::Error(
            messages::cannotCreateFile(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()), why));
    };
    if (!f->open())
        fail();
    DocumentDevice device(*f);
    device.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so it is gone before the device is closed and checked.
        QPdfWriter writer(&device);
        paint(writer);
    }
    device.close();
    // Short-circuited: a refused write skips the rest, and commit only runs after the bytes are
    // synced to the disk.
    if (device.failed() || !f->flush() || !f->sync() || !f->commit())
        fail();
}

} // namespace terral::print
