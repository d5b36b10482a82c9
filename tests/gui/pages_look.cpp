// The clickable widgets: which presses and releases make a click, which keys run a tile, how a
// tile shows the focus and what it tells assistive technology.
#include "ui/look.h"
#include "ui/tile.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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
    void tilePartsClickTheTile_data();
    void tilePartsClickTheTile();
    void tileKeys_data();
    void tileKeys();
    void tileTakesFocusByTabOnly();
    void tileShowsFocus();
    void tileCaptionInItsColour();
    void tileNames_data();
    void tileNames();
    void hiddenTileDropsFocus();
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
    for (const char *widget : {"Tile", "ClickLabel", "ClickPanel"})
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
    if (widget == QLatin1String("Tile")) {
        auto *w = new terral::Tile(&window);
        w->setPicture(QStringLiteral(":/img/fundo.svg"));
        spy = std::make_unique<QSignalSpy>(w, &terral::Tile::clicked);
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

namespace {

// A window holding an edit and, after it, a tile with a picture and a caption of their own names.
struct TileWindow {
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    terral::Tile *tile = new terral::Tile(&window);
    std::unique_ptr<QSignalSpy> clicks;

    TileWindow()
    {
        window.resize(200, 120);
        edit->setGeometry(10, 10, 100, 22);
        tile->setObjectName(QStringLiteral("Panel_Talhao"));
        tile->setEdge(terral::Tile::Edge::Raised);
        tile->setGeometry(10, 40, 65, 65);
        tile->setPicture(QStringLiteral(":/img/talhao.svg"), QRect(4, 4, 57, 40), QStringLiteral("Image1"));
        tile->setCaption(QStringLiteral("Voltar"), terral::tahoma(11, true), Qt::white, QRect(0, 48, 65, 15),
                         QStringLiteral("Label146"));
        tile->setHint(QStringLiteral("Cadastro de Talhões"));
        clicks = std::make_unique<QSignalSpy>(tile, &terral::Tile::clicked);
    }
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // From the edit to the tile, as a person does.
    bool tabToTile()
    {
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(edit, Qt::Key_Tab);
        return tile->hasFocus();
    }
};

} // namespace

// The picture and the caption are the tile: a click on either is one click of the tile.
void TestLook::tilePartsClickTheTile_data()
{
    QTest::addColumn<QString>("part");
    QTest::newRow("picture") << "Image1";
    QTest::newRow("caption") << "Label146";
    QTest::newRow("edge") << "Panel_Talhao";
}

void TestLook::tilePartsClickTheTile()
{
    QFETCH(QString, part);
    TileWindow w;
    QVERIFY(w.show());
    auto *target = w.window.findChild<QWidget *>(part);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(w.clicks->count(), 1);
    // Dragged off the tile from its picture: no click.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(150, 150));
    QCOMPARE(w.clicks->count(), 1);
}

void TestLook::tileKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("arrow") << int(Qt::Key_Down) << int(Qt::NoModifier) << 0;
}

// Reached by Tab, the tile runs on Return, Enter or Space, once per key, and on nothing else.
void TestLook::tileKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    TileWindow w;
    QVERIFY(w.show());
    QVERIFY(w.tabToTile());
    QTest::keyClick(w.tile, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.clicks->count(), clicks);
}

// Tab and Shift+Tab reach the tile; a click runs it without taking the focus from the edit,
// whose text may still be waiting to be written.
void TestLook::tileTakesFocusByTabOnly()
{
    TileWindow w;
    QVERIFY(w.show());
    w.edit->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(w.tile, Qt::LeftButton);
    QCOMPARE(w.clicks->count(), 1);
    QCOMPARE(QApplication::focusWidget(), w.edit);

    QVERIFY(w.tabToTile());
    QTest::keyClick(w.tile, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.edit);
}

// The focus shows as a frame over the tile's picture; it goes when the focus goes.
void TestLook::tileShowsFocus()
{
    TileWindow w;
    QVERIFY(w.show());
    w.edit->setFocus(Qt::OtherFocusReason);
    const QImage before = w.tile->grab().toImage();

    QVERIFY(w.tabToTile());
    const QImage focused = w.tile->grab().toImage();
    QVERIFY(focused != before);
    // The frame runs all round, over the picture too.
    for (const QPoint &at : {QPoint(1, 1), QPoint(32, 1), QPoint(1, 32), QPoint(63, 32), QPoint(32, 63)})
        QCOMPARE(focused.pixelColor(at), QColor(255, 204, 0));
    // Inside the frame the tile is as it was.
    QCOMPARE(focused.copy(8, 8, 49, 49), before.copy(8, 8, 49, 49));

    QTest::keyClick(w.tile, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w.tile->grab().toImage(), before);
}

// A white caption on a teal tile is written in white, not in the buttons' text colour.
void TestLook::tileCaptionInItsColour()
{
    QWidget window;
    auto *tile = new terral::Tile(&window);
    tile->setGeometry(0, 0, 65, 65);
    tile->setBackground(QColor(0, 128, 128));
    tile->setCaption(QStringLiteral("Voltar"), terral::tahoma(11, true), Qt::white, QRect(0, 48, 65, 15));
    window.show();
    const QImage image = tile->grab().toImage().copy(0, 48, 65, 15);
    int white = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            white += c.red() > 220 && c.green() > 220 && c.blue() > 220;
            dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
        }
    QVERIFY2(white > 10, qPrintable(QString::number(white)));
    QCOMPARE(dark, 0);
}

void TestLook::tileNames_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("hint and caption") << "Volta ao Fluxo do Processo" << "Voltar" << "Volta ao Fluxo do Processo";
    QTest::newRow("hint only") << "Cadastro de Talhões" << "" << "Cadastro de Talhões";
    QTest::newRow("caption only") << "" << "Gerar Relatório" << "Gerar Relatório";
}

// What assistive technology reads for the tile: its hint, else its caption; a button.
void TestLook::tileNames()
{
    QFETCH(QString, hint);
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QWidget window;
    auto *tile = new terral::Tile(&window);
    tile->setPicture(QStringLiteral(":/img/voltar.svg"));
    if (!caption.isEmpty())
        tile->setCaption(caption, terral::tahoma(11), Qt::black);
    if (!hint.isEmpty())
        tile->setHint(hint);
    window.show();
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), name);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(tile->toolTip(), hint);
}

// A tile on a page that is hidden lets the focus go: Return typed next must not run it unseen.
void TestLook::hiddenTileDropsFocus()
{
    TileWindow w;
    QVERIFY(w.show());
    QVERIFY(w.tabToTile());
    auto *page = new QWidget(&w.window);
    w.tile->setParent(page);
    page->show();
    w.tile->show();
    w.tile->setFocus(Qt::TabFocusReason);
    QVERIFY(w.tile->hasFocus());
    page->hide();
    QVERIFY(!w.tile->hasFocus());
    QTest::keyClick(&w.window, Qt::Key_Return);
    QCOMPARE(w.clicks->count(), 0);
}

QTEST_MAIN(TestLook)
#include "pages_look.moc"
