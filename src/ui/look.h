#pragma once
#include <QFont>
#include <QIcon>
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <functional>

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

// Makes a widget emit clicks: a left press, then a left release over the widget; a release
// dragged off it is no click. It takes the widget's presses and releases, which go no further.
class ClickFilter : public QObject
{
public:
    template <typename Widget>
    static void install(Widget *widget)
    {
        new ClickFilter(widget, [widget] { emit widget->clicked(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClickFilter(QWidget *widget, std::function<void()> onClick);

    std::function<void()> m_onClick;
    bool m_pressed = false;
};

// A picture stretched over its whole area.
class Picture : public QWidget
{
    Q_OBJECT
public:
    Picture(const QString &resource, QWidget *parent = nullptr);
    QString resource() const { return m_resource; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_resource;
    QSvgRenderer *m_renderer;
};

// A caption that can be clicked.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr) : ClickLabel(QString(), parent) {}
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();
};

// A panel that can be clicked (as a button that takes no focus).
class ClickPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ClickPanel(QWidget *parent = nullptr);

signals:
    void clicked();
};

} // namespace terral
