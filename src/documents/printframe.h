#pragma once
#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPdfWriter;

// What every printed page of the program carries: the document's name, the farm, the filters and
// the date above, "Página X de Y" below; and the one way a PDF reaches the disk.
namespace terral::print {

struct PageHeading {
    QString title;   // "Economia da Safra", "Resultado da Safra"
    QString farm;    // the property's name and town, may be empty
    QString filters; // "Safra: 2021/22 · Talhão: todos · Cultura: todas"
    QDate date;
};

// The program's printed face: DejaVu Sans, sized in points.
QFont font(double points, bool bold = false);

// The room the heading and the page number leave, in points from the paint rectangle's top and bottom.
constexpr double headingHeight = 44;
constexpr double footerHeight = 18;

// The body of a page whose paint rectangle (origin at 0, 0) is `page`.
QRectF bodyOf(const QRectF &page);

// Heading and footer of page `number` of `pages`.
void drawFrame(QPainter &painter, const QRectF &page, const PageHeading &heading, int number, int pages);

// A4 landscape, 28 pt margins, one unit one point; the page's paint rectangle from (0, 0).
QRectF setUpA4(QPdfWriter &writer, const QString &title);

// Writes a PDF to `fileName` in the working folder through the document storage, streaming: the
// pages go to the disk as `paint` finishes them. A failed write, flush, sync or rename throws
// terral::Error "Cannot create file ..." and leaves any earlier file as it was.
void savePdf(const QString &fileName, const std::function<void(QPdfWriter &)> &paint);

} // namespace terral::print
