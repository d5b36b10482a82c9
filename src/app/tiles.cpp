#include "tiles.h"
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

static void initPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace terral {

void initPictures()
{
    static const bool done = (initPictureResources(), true);
    Q_UNUSED(done);
}

QFont tahoma(int pixelSize)
{
    QFont f;
    // Tahoma is narrow: the condensed face keeps fixed layouts from overflowing where it is missing.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    return f;
}

Picture::Picture(const QString &resource, QWidget *parent)
    : QWidget(parent), m_resource(resource), m_renderer(new QSvgRenderer(resource, this))
{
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
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

Picture *addTile(QWidget *page, const char *panelName, const char *pictureName, const QString &resource,
                 QPoint at, const QString &hint)
{
    auto *panel = new QFrame(page);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(QRect(at, QSize(65, 65)));
    auto *picture = new Picture(resource, panel);
    picture->setObjectName(QLatin1String(pictureName));
    picture->setGeometry(panel->contentsRect());
    picture->setToolTip(hint);
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

} // namespace terral
