#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>

class QLabel;

namespace terral {

class Picture;

// A tile: a panel with a picture and/or a caption and a hint, that runs its operation
// (clicked()) on a left press then release over it, or on Return, Enter or Space while it holds
// the keyboard focus. It takes the focus by Tab only, so a click leaves the focus where it was;
// the focus shows as a frame over the whole tile. Its hint is its tooltip and its accessible name.
class Tile : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Edge {
        None,
        Raised, // a thin raised panel edge
        Box     // a single line
    };

    explicit Tile(QWidget *parent = nullptr);

    // The picture stretched over `area` (the inside of the edge when empty). `name` is the
    // picture's own object name, where it has one.
    Picture *setPicture(const QString &resource, const QRect &area = {}, const QString &name = {});
    // The caption written centred over `area` (the whole inside when empty).
    QLabel *setCaption(const QString &text, const QFont &font, const QColor &color, const QRect &area = {},
                       const QString &name = {});
    // Shown when the pointer rests on the tile, and the name assistive technology reads.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }
    void setEdge(Edge edge);
    void setBackground(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect inside() const;
    void placeParts();

    Edge m_edge = Edge::None;
    QColor m_background;
    QWidget *m_focusFrame;
    Picture *m_picture = nullptr;
    QRect m_pictureArea;
    QLabel *m_caption = nullptr;
    QRect m_captionArea;
};

} // namespace terral
