// How an error reaches the person: the error box, the column named by its label, the focus on
// the control bound to it.
#include <new>
#include "core/messages.h"
#include "core/error.h"
#include "fakes.h"
#include "ui/errorview.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

namespace {

// A page of TRL080 with two bound edits and a widget bound to nothing, after a hidden page with
// its own control of the same column.
struct Window {
    QWidget window;
    QWidget *hiddenPage = new QWidget(&window);
    QLineEdit *otherCode = bound(hiddenPage, "TRL080", "CODTAL", "");
    QWidget *page = new QWidget(&window);
    QLineEdit *code = bound(page, "TRL080", "CODTAL", "Talhão");
    QLineEdit *place = bound(page, "TRL080", "LOCTAL", "");
    QWidget *unbound = new QWidget(page);

    Window()
    {
        place->setAccessibleName(QStringLiteral("Localização"));
        page->setProperty(terral::boundTableProperty, QStringLiteral("TRL080"));
        hiddenPage->hide();
        window.show();
        QApplication::setActiveWindow(&window);
    }
    static QLineEdit *bound(QWidget *page, const char *table, const char *column, const char *caption)
    {
        auto *edit = new QLineEdit(page);
        edit->setProperty(terral::boundTableProperty, QLatin1String(table));
        edit->setProperty(terral::boundColumnProperty, QLatin1String(column));
        if (*caption) {
            auto *label = new QLabel(QString::fromUtf8(caption), page);
            label->setBuddy(edit);
        }
        return edit;
    }
};

} // namespace

class TestErrorView : public QObject
{
    Q_OBJECT
private slots:
    void columnErrors_data();
    void columnErrors();
    void otherErrors();
    void guardedHandlers();
    void guardedHandlersOfATable_data();
    void guardedHandlersOfATable();
};

void TestErrorView::columnErrors_data()
{
    QTest::addColumn<QString>("near");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("focus");

    QTest::newRow("named by its label, focused") << "place" << "CODTAL" << "Field \"Talhão\" must have a value"
                                                 << "code";
    QTest::newRow("no label: its name for people") << "code" << "LOCTAL"
                                                   << "Field \"Localização\" must have a value" << "place";
    QTest::newRow("from the page itself") << "page" << "CODTAL" << "Field \"Talhão\" must have a value" << "code";
    QTest::newRow("a column no control shows") << "code" << "ARETAL" << "Field \"ARETAL\" must have a value" << "";
    QTest::newRow("near a widget of no table") << "unbound" << "CODTAL" << "Field \"CODTAL\" must have a value"
                                               << "";
    QTest::newRow("near nothing") << "" << "CODTAL" << "Field \"CODTAL\" must have a value" << "";
}

// The error box says it once; the column's control on the page, and no other, takes the focus.
void TestErrorView::columnErrors()
{
    QFETCH(QString, near);
    QFETCH(QString, column);
    QFETCH(QString, shown);
    QFETCH(QString, focus);
    testsupport::Fakes fakes;
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    const QHash<QString, QWidget *> widgets{
        {"code", w.code}, {"place", w.place}, {"page", w.page}, {"unbound", w.unbound}};
    w.unbound->setFocusPolicy(Qt::StrongFocus);
    w.unbound->setFocus();
    QWidget *before = QApplication::focusWidget();

    terral::showError(terral::Error(terral::Error::Code::Required,
                                    QStringLiteral("Field \"%1\" must have a value").arg(column), {}, column),
                      widgets.value(near));

    QCOMPARE(fakes.messages->errors, QStringList{shown});
    QCOMPARE(QApplication::focusWidget(), focus.isEmpty() ? before : widgets.value(focus));
    QVERIFY(!w.otherCode->hasFocus());
}

// Errors that name no column go to the box as they are; others' English what() is put in the person's words.
void TestErrorView::otherErrors()
{
    testsupport::Fakes fakes;
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    terral::showError(terral::Error(QStringLiteral("Cannot create file \"REL_HTML.HTML\". Disco cheio")), w.code);
    terral::showError(std::runtime_error("disk I/O error"), w.code);
    terral::showError(std::bad_alloc(), w.code);
    const terral::Error refused(terral::Error::Code::TooLong, QStringLiteral("texto longo"), {}, QStringLiteral("CODTAL"));
    terral::showError(static_cast<const std::exception &>(refused), w.place);
    terral::showError(QStringLiteral("Arquivo de figura desconhecido"));
    QCOMPARE(fakes.messages->errors,
             (QStringList{"Cannot create file \"REL_HTML.HTML\". Disco cheio", terral::messages::unexpectedFailure(),
                          terral::messages::outOfMemory(), "texto longo", "Arquivo de figura desconhecido"}));
    // A program's error caught as any exception still finds its control.
    QCOMPARE(QApplication::focusWidget(), w.code);
}

void TestErrorView::guardedHandlers()
{
    testsupport::Fakes fakes;
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(terral::guarded([] {}));
    QVERIFY(!terral::guarded(
        [] {
            throw terral::Error(terral::Error::Code::Required, QStringLiteral("Field \"LOCTAL\" must have a value"),
                                {}, QStringLiteral("LOCTAL"));
        },
        w.code));
    QCOMPARE(fakes.messages->errors, QStringList{"Field \"Localização\" must have a value"});
    QCOMPARE(QApplication::focusWidget(), w.place);
    // Not even an exception: still stopped and said, in Portuguese.
    QVERIFY(!terral::guarded([] { throw 42; }));
    QCOMPARE(fakes.messages->errors.last(), terral::messages::unexpectedFailure());
}

void TestErrorView::guardedHandlersOfATable_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("focusMoves");
    QTest::newRow("the program's error about a column of the table") << "column" << "Field \"Localização\" must have a value"
                                                                     << true;
    QTest::newRow("the program's error about no column") << "message" << "Disco cheio" << false;
    QTest::newRow("a library's error") << "runtime" << terral::messages::unexpectedFailure() << false;
    QTest::newRow("out of memory") << "memory" << terral::messages::outOfMemory() << false;
    QTest::newRow("not even an exception") << "int" << terral::messages::unexpectedFailure() << false;
}

// A handler of a page that works on several tables says which table it was on: an error is shown as
// showError shows it for that table, whatever was thrown.
void TestErrorView::guardedHandlersOfATable()
{
    QFETCH(QString, thrown);
    QFETCH(QString, shown);
    QFETCH(bool, focusMoves);
    testsupport::Fakes fakes;
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.code->setFocus();
    const auto fail = [&] {
        if (thrown == QLatin1String("column"))
            throw terral::Error(terral::Error::Code::Required, QStringLiteral("Field \"LOCTAL\" must have a value"), {},
                                QStringLiteral("LOCTAL"));
        if (thrown == QLatin1String("message"))
            throw terral::Error(QStringLiteral("Disco cheio"));
        if (thrown == QLatin1String("runtime"))
            throw std::runtime_error("disk I/O error");
        if (thrown == QLatin1String("memory"))
            throw std::bad_alloc();
        throw 42;
    };
    // Near a widget bound to no table, which alone could not name the column by its label.
    QVERIFY(!terral::guarded(fail, w.unbound, QStringLiteral("TRL080")));
    QCOMPARE(fakes.messages->errors, QStringList{shown});
    QCOMPARE(QApplication::focusWidget(), focusMoves ? w.place : w.code);
    // As a handler's own catch said the program's errors, and the application said any other.
    try {
        fail();
    } catch (const terral::Error &e) {
        terral::showError(e, w.unbound, QStringLiteral("TRL080"));
    } catch (const std::exception &e) {
        terral::showError(e);
    } catch (...) {
        terral::showError(terral::messages::unexpectedFailure());
    }
    QCOMPARE(fakes.messages->errors, (QStringList{shown, shown}));
    QVERIFY(terral::guarded([] {}, w.unbound, QStringLiteral("TRL080")));
    QCOMPARE(fakes.messages->errors.size(), 2);
}

QTEST_MAIN(TestErrorView)
#include "ui_errors.moc"
