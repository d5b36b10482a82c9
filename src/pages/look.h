#pragma once
#include <QFont>
#include <QIcon>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class QSvgRenderer;

namespace terral {

// Makes the pictures (":/img/<name>.svg") available; they live in a static library.
void initPictures();

// A picture of the program's resources, ready to show.
QIcon pictureIcon(const QString &resource);

// The program's font: Tahoma where it exists, a close sans-serif otherwise.
QFont tahoma(int pixelSize, bool bold = false);

// A label in the pages' navy.
void makeNavy(QWidget *w);

// A picture stretched over its whole area; a click on it emits clicked().
class Picture : public QWidget
{
    Q_OBJECT
public:
    Picture(const QString &resource, QWidget *parent = nullptr);
    QString resource() const { return m_resource; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_resource;
    QSvgRenderer *m_renderer;
    bool m_pressed = false;
};

// A caption that can be clicked.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

// A panel that can be clicked (as a button that takes no focus).
class ClickPanel : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace terral
