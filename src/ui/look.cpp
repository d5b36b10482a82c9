/*
 * Helpers that give the UI its shared look and click handling: the embedded SVG resources are
 * registered once, the program's font is built with fallback families, a widget's text is tinted
 * navy, and a widget's left press-and-release is turned into a callback. ClickFilter is made a
 * child of the widget it watches, so it is destroyed with that widget, and it consumes every mouse
 * press, double click and release the widget gets. Picture draws its SVG resource stretched over
 * the widget's whole rectangle.
 */
#include "ui/look.h"
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

static void initPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace terral {

void initPictures()
{
    // A function-local static is initialised exactly once, even when the first calls come from
    // several threads, so the resources are registered on the first call only.
    static const bool done = (initPictureResources(), true);
    Q_UNUSED(done);
}

QIcon pictureIcon(const QString &resource)
{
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
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    w->setPalette(p);
}

ClickFilter::ClickFilter(QWidget *widget, std::function<void()> onClick)
    : QObject(widget), m_onClick(std::move(onClick))
{
    widget->installEventFilter(this);
}

bool ClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // The second press of a double click is a press like the first.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press with any other button clears the flag, so a right press followed by a left
        // release is no click.
        m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        // The release position is in the widget's own coordinates, so a release dragged outside
        // rect() cancels the click.
        const bool click = m_pressed && release->button() == Qt::LeftButton
                           && static_cast<QWidget *>(watched)->rect().contains(release->position().toPoint());
        // Cleared before the callback runs, so the next click always needs a fresh press, whatever
        // the callback does.
        m_pressed = false;
        if (click)
            m_onClick();
        return true;
    }
    default:
        return false;
    }
}

Picture::Picture(const QString &resource, QWidget *parent)
    : QWidget(parent), m_resource(resource), m_renderer(new QSvgRenderer(resource, this))
{
    // The SVG fills the widget's rectangle exactly and is distorted when the proportions differ.
    m_renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&p, QRectF(rect()));
}

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent) { ClickFilter::install(this); }

ClickPanel::ClickPanel(QWidget *parent) : QFrame(parent) { ClickFilter::install(this); }

} // namespace terral
