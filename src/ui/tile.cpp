#include "ui/tile.h"
#include "ui/look.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <qdrawutil.h>

namespace terral {

namespace {

// Drawn over the tile's picture and caption, which would hide a frame the tile drew itself.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *tile) : QWidget(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Two tones, so the frame shows on a dark picture and on a light one alike.
        QPainter p(this);
        p.setPen(QPen(QColor(255, 204, 0), 3));
        p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5));
    }
};

} // namespace

Tile::Tile(QWidget *parent) : QAbstractButton(parent), m_focusFrame(new FocusFrame(this))
{
    // By Tab only: a click must not take the focus from a field whose text is still being written.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QRect Tile::inside() const
{
    return m_edge == Edge::None ? rect() : rect().adjusted(1, 1, -1, -1);
}

Picture *Tile::setPicture(const QString &resource, const QRect &area, const QString &name)
{
    delete m_picture;
    m_picture = new Picture(resource, this);
    m_picture->setObjectName(name);
    // The tile answers the pointer over its picture.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pictureArea = area;
    placeParts();
    m_picture->show();
    m_focusFrame->raise();
    return m_picture;
}

QLabel *Tile::setCaption(const QString &text, const QFont &font, const QColor &color, const QRect &area,
                         const QString &name)
{
    delete m_caption;
    m_caption = new QLabel(text, this);
    m_caption->setObjectName(name);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(font);
    QPalette pal = m_caption->palette();
    pal.setColor(QPalette::WindowText, color);
    m_caption->setPalette(pal);
    // A button's children would take its button-text colour.
    m_caption->setForegroundRole(QPalette::WindowText);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_captionArea = area;
    placeParts();
    m_caption->show();
    m_focusFrame->raise();
    if (accessibleName().isEmpty())
        setAccessibleName(text);
    return m_caption;
}

void Tile::setHint(const QString &hint)
{
    setToolTip(hint);
    setAccessibleName(hint);
}

void Tile::setEdge(Edge edge)
{
    m_edge = edge;
    placeParts();
    update();
}

void Tile::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void Tile::placeParts()
{
    if (m_picture)
        m_picture->setGeometry(m_pictureArea.isEmpty() ? inside() : m_pictureArea);
    if (m_caption)
        m_caption->setGeometry(m_captionArea.isEmpty() ? inside() : m_captionArea);
    m_focusFrame->setGeometry(rect());
}

void Tile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeParts();
}

void Tile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isValid())
        p.fillRect(rect(), m_background);
    if (m_edge == Edge::None)
        return;
    if (m_edge == Edge::Raised) {
        qDrawShadePanel(&p, rect(), palette(), isDown(), 1);
    } else {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Tile::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter comes with the keypad modifier.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    // Space (pressed, then clicked on its release) and the rest, as every button.
    QAbstractButton::keyPressEvent(event);
}

void Tile::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_focusFrame->setGeometry(rect());
    m_focusFrame->raise();
    m_focusFrame->show();
}

void Tile::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusFrame->hide();
}

void Tile::hideEvent(QHideEvent *event)
{
    // A tile on a page being left must not keep the focus: the next Return would run it again
    // behind the page now shown. Minimising the window is no leaving.
    if (!event->spontaneous() && hasFocus())
        clearFocus();
    QAbstractButton::hideEvent(event);
}

} // namespace terral
