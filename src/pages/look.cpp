/*
 * Gives the pages their shared look: resource registration, the Tahoma-first font, navy text, and
 * three widgets that turn a left press and release into clicked().
 */
#include "look.h"
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level function.
static void initPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace terral {

void initPictures()
{
    // The static's initializer runs only on the first call, so the resources are registered once
    // however many callers ask.
    static const bool done = (initPictureResources(), true);
    Q_UNUSED(done);
}

QIcon pictureIcon(const QString &resource)
{
    // Registered first so the icon can load from the resource.
    initPictures();
    return QIcon(resource);
}

QFont tahoma(int pixelSize, bool bold)
{
    QFont f;
    f.setBold(bold);
    // Tahoma is narrow: the condensed face keeps fixed layouts from overflowing where it is missing.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    return f;
}

void makeNavy(QWidget *w)
{
    QPalette p = w->palette();
    // Only WindowText changes, the role a label draws its text with.
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    w->setPalette(p);
}

Picture::Picture(const QString &resource, QWidget *parent)
    : QWidget(parent), m_resource(resource), m_renderer(new QSvgRenderer(resource, this))
{
    // The renderer is a child of the widget and dies with it; ignoring the aspect ratio stretches
    // the picture over the whole rect.
    m_renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&p, QRectF(rect()));
}

void Picture::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void Picture::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the widget; releasing outside, or with
    // another button, only clears the press.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Same click rule as Picture.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

void ClickPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void ClickPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Same click rule as Picture.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

} // namespace terral
