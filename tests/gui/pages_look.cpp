// The clickable widgets: which presses and releases make a click.
#include "ui/look.h"
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

enum class Gesture { LeftClick, RightClick, DragOff, RightPressLeftRelease, DoubleClick, TwoClicks };

// Drives `w` with the gesture as a person's mouse would.
void perform(QWidget *w, Gesture gesture)
{
    const QPoint inside(5, 5);
    const QPoint outside(w->width() + 10, w->height() + 10);
    switch (gesture) {
    case Gesture::LeftClick: QTest::mouseClick(w, Qt::LeftButton, {}, inside); break;
    case Gesture::RightClick: QTest::mouseClick(w, Qt::RightButton, {}, inside); break;
    case Gesture::DragOff:
        QTest::mousePress(w, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(w, Qt::LeftButton, {}, outside);
        break;
    case Gesture::RightPressLeftRelease:
        QTest::mousePress(w, Qt::RightButton, {}, inside);
        QTest::mouseRelease(w, Qt::LeftButton, {}, inside);
        break;
    case Gesture::DoubleClick:
        // As the window system delivers one: the second press comes as a double click.
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        QTest::mouseDClick(w, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(w, Qt::LeftButton, {}, inside);
        break;
    case Gesture::TwoClicks:
        // A click dragged off does not leave the next click half-pressed or spoil it.
        perform(w, Gesture::DragOff);
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Gesture)

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { terral::initPictures(); }
    void clicks_data();
    void clicks();
    void captionOnPanelClicksOnce();
};

void TestLook::clicks_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("clicks");
    const struct {
        const char *name;
        Gesture gesture;
        int clicks;
    } gestures[] = {
        {"left click", Gesture::LeftClick, 1},
        {"right click", Gesture::RightClick, 0},
        {"released off the widget", Gesture::DragOff, 0},
        {"right press, left release", Gesture::RightPressLeftRelease, 0},
        {"double click", Gesture::DoubleClick, 2},
        {"dragged off, then two clicks", Gesture::TwoClicks, 2},
    };
    for (const char *widget : {"Picture", "ClickLabel", "ClickPanel"})
        for (const auto &g : gestures)
            QTest::addRow("%s, %s", widget, g.name) << QString::fromLatin1(widget) << g.gesture << g.clicks;
}

void TestLook::clicks()
{
    QFETCH(QString, widget);
    QFETCH(Gesture, gesture);
    QFETCH(int, clicks);

    QWidget window;
    window.resize(200, 200);
    QWidget *clickable = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    if (widget == QLatin1String("Picture")) {
        auto *w = new terral::Picture(QStringLiteral(":/img/fundo.svg"), &window);
        spy = std::make_unique<QSignalSpy>(w, &terral::Picture::clicked);
        clickable = w;
    } else if (widget == QLatin1String("ClickLabel")) {
        auto *w = new terral::ClickLabel(QStringLiteral("Confirmar"), &window);
        spy = std::make_unique<QSignalSpy>(w, &terral::ClickLabel::clicked);
        clickable = w;
    } else {
        auto *w = new terral::ClickPanel(&window);
        spy = std::make_unique<QSignalSpy>(w, &terral::ClickPanel::clicked);
        clickable = w;
    }
    clickable->setGeometry(20, 20, 60, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    perform(clickable, gesture);
    QCOMPARE(spy->count(), clicks);
}

// The login dialog's "Confirmar" caption lies on its panel, both clickable: one click is one
// click of the caption, not a second one of the panel under it.
void TestLook::captionOnPanelClicksOnce()
{
    terral::ClickPanel panel;
    panel.resize(180, 36);
    auto *caption = new terral::ClickLabel(QStringLiteral("Confirmar"), &panel);
    caption->setGeometry(panel.rect());
    QSignalSpy panelClicks(&panel, &terral::ClickPanel::clicked);
    QSignalSpy captionClicks(caption, &terral::ClickLabel::clicked);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(captionClicks.count(), 1);
    QCOMPARE(panelClicks.count(), 0);
}

QTEST_MAIN(TestLook)
#include "pages_look.moc"
