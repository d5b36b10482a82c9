// The application's error box: its text rule and errors that escape event handlers; the
// message boxes' buttons.
#include <new>
#include "core/messages.h"
#include "app/application.h"
#include "app/desktopservices.h"
#include "fakes.h"
#include "core/services.h"
#include "core/error.h"
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <QTest>
#include <stdexcept>

namespace {

// A widget whose handler fails part-way, as a tile handler does when the data layer refuses.
class FailingWidget : public QWidget
{
public:
    // Picks what mousePressEvent throws; None throws nothing and is used for the follow-up press.
    enum Kind { StoreError, StdError, OutOfMemory, NotAnException, None } kind = None;
    // Counts every press handled, whether or not it threw.
    int handled = 0;
    // Raised before any throw, so a value of 1 after a failed press shows that the work done
    // before the error was kept.
    int changedBeforeError = 0;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        ++handled;
        ++changedBeforeError;
        if (kind == StoreError)
            throw terral::Error(QStringLiteral("Field 'DATINI' must have a value"));
        if (kind == StdError)
            throw std::runtime_error("disk full");
        if (kind == OutOfMemory)
            throw std::bad_alloc();
        if (kind == NotAnException)
            throw 42;
    }
};

} // namespace

// Registers Kind with Qt's meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(FailingWidget::Kind)

class ShellErrors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void boxText_data();
    void boxText();
    void uncaughtErrors_data();
    void uncaughtErrors();
    void guardedHandler();
    void startWithoutDatabase();
    void messageBoxButtons_data();
    void messageBoxButtons();

private:
    // Points at the fake message service; set again in init before every test and data row.
    testsupport::FakeMessages *m_messages = nullptr;
};

// QTest calls init before each test function and each data row, so each starts with the message
// state a new Fakes sets up.
void ShellErrors::init()
{
    // The services keep the fakes; the test keeps a look at the messages.
    m_messages = testsupport::Fakes().messages;
}

// The rule: a full stop is added when the last character comes after '.' in code order. So "a/"
// ends in '/', just after '.', and becomes "a/."; "Erro!" ends in '!', before '.', and stays; an
// empty message stays empty.
void ShellErrors::boxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "Table not found" << "Table not found.";
    QTest::newRow("full stop") << "Record changed." << "Record changed.";
    QTest::newRow("quote") << "Field 'X'" << "Field 'X'";                // ' is below '.'
    QTest::newRow("closing parenthesis") << "(no value)" << "(no value)"; // ) is below '.'
    QTest::newRow("exclamation") << "Erro!" << "Erro!";
    QTest::newRow("digit") << "code 42" << "code 42.";
    QTest::newRow("slash") << "a/" << "a/.";
    QTest::newRow("accented letter") << "Atenção" << "Atenção.";
    QTest::newRow("empty") << "" << "";
}

void ShellErrors::boxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(terral::errorBoxText(message), shown);
}

void ShellErrors::uncaughtErrors_data()
{
    QTest::addColumn<FailingWidget::Kind>("kind");
    QTest::addColumn<QStringList>("shown");

    // A terral::Error shows its own text, passed through the full-stop rule.
    QTest::newRow("data layer error") << FailingWidget::StoreError
                                      << QStringList{"Field 'DATINI' must have a value."};
    // A library's English what() never reaches the person.
    QTest::newRow("other error") << FailingWidget::StdError << QStringList{terral::messages::unexpectedFailure()};
    // std::bad_alloc gets its own message; other non-data errors, even an int, get the general
    // failure text.
    QTest::newRow("out of memory") << FailingWidget::OutOfMemory << QStringList{terral::messages::outOfMemory()};
    QTest::newRow("not an exception") << FailingWidget::NotAnException
                                      << QStringList{terral::messages::unexpectedFailure()};
    QTest::newRow("no error") << FailingWidget::None << QStringList();
}

// The error ends the handler, is shown once, what it changed stays, and the next event is handled.
void ShellErrors::uncaughtErrors()
{
    QFETCH(FailingWidget::Kind, kind);
    QFETCH(QStringList, shown);

    FailingWidget w;
    w.kind = kind;
    w.resize(50, 50);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // An escaped error is expected to log a warning containing "not accepted"; ignoreMessage hides
    // it, and the test fails if it never comes.
    if (!shown.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not accepted"));
    QTest::mousePress(&w, Qt::LeftButton);
    // Shown exactly once; the None row expects no box at all.
    QCOMPARE(m_messages->shownErrors(), shown);
    QCOMPARE(w.changedBeforeError, 1);

    // Switching to None and sending a release and a new press checks that the widget still gets
    // events after an escaped error.
    w.kind = FailingWidget::None;
    QTest::mouseRelease(&w, Qt::LeftButton);
    QTest::mousePress(&w, Qt::LeftButton);
    QCOMPARE(w.handled, 2);
    // The list is unchanged, so the earlier error was not shown again.
    QCOMPARE(m_messages->shownErrors(), shown);
}

void ShellErrors::guardedHandler()
{
    // Stays 0 only if guarded ends the lambda at the throw.
    int after = 0;
    const bool ok = terral::guarded([&] {
        throw terral::Error(QStringLiteral("UNIQUE constraint failed: TRL090.DESCUL"), QStringLiteral("INSERT ..."));
        ++after;
    });
    QVERIFY(!ok);
    QCOMPARE(after, 0);
    // Only the error's first text is shown, with a full stop added; the second argument does not
    // appear.
    QCOMPARE(m_messages->shownErrors(), QStringList{"UNIQUE constraint failed: TRL090.DESCUL."});
    // A lambda that returns normally gives true and shows nothing, so the count stays at 1.
    QVERIFY(terral::guarded([] {}));
    QCOMPARE(m_messages->shownErrors().size(), 1);
}

// No "TERRAL.mdb" in the working folder: the data layer's error, status 1, no window, no file created.
void ShellErrors::startWithoutDatabase()
{
    QTemporaryDir empty;
    const QString previous = QDir::currentPath();
    // The working folder is restored right after runProgram, so later tests do not run inside the
    // temporary folder.
    QDir::setCurrent(empty.path());
    const int status = terral::runProgram();
    QDir::setCurrent(previous);

    QCOMPARE(status, 1);
    QCOMPARE(m_messages->shownErrors().size(), 1);
    QVERIFY(m_messages->shownErrors().first().contains("TERRAL.mdb"));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    // Also proves that the failed start created no database or other file in the working folder.
    QVERIFY(QDir(empty.path()).isEmpty());
}

Q_DECLARE_METATYPE(terral::MessageBoxKind)

void ShellErrors::messageBoxButtons_data()
{
    using K = terral::MessageBoxKind;
    using M = terral::Messages;
    QTest::addColumn<K>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    // Question buttons; '&' marks the letter that Alt presses.
    const QStringList question{"&Sim", "&Não", "&Cancelar"};
    const int alt = int(Qt::AltModifier);
    QTest::newRow("ask, Alt+S") << K::Ask << question << int(Qt::Key_S) << alt << int(M::Yes);
    QTest::newRow("ask, Alt+N") << K::Ask << question << int(Qt::Key_N) << alt << int(M::No);
    QTest::newRow("ask, Alt+C") << K::Ask << question << int(Qt::Key_C) << alt << int(M::Cancel);
    // Return presses the default button, Sim for a question; Esc gives Cancel.
    QTest::newRow("ask, Return") << K::Ask << question << int(Qt::Key_Return) << 0 << int(M::Yes);
    QTest::newRow("ask, Esc") << K::Ask << question << int(Qt::Key_Escape) << 0 << int(M::Cancel);
    const QStringList confirmation{"OK", "&Cancelar"};
    QTest::newRow("confirm, Alt+C") << K::Confirm << confirmation << int(Qt::Key_C) << alt << int(M::Cancel);
    // Confirm's OK is reported as Yes.
    QTest::newRow("confirm, Return") << K::Confirm << confirmation << int(Qt::Key_Return) << 0 << int(M::Yes);
    QTest::newRow("confirm, Esc") << K::Confirm << confirmation << int(Qt::Key_Escape) << 0 << int(M::Cancel);
    // Inform and Error boxes have only OK, reported as Yes.
    QTest::newRow("inform, Return") << K::Inform << QStringList{"OK"} << int(Qt::Key_Return) << 0 << int(M::Yes);
    QTest::newRow("error, Return") << K::Error << QStringList{"OK"} << int(Qt::Key_Return) << 0 << int(M::Yes);
}

// The boxes the message service shows, answered from the keyboard: Alt and the underlined letter
// presses that button.
void ShellErrors::messageBoxButtons()
{
    QFETCH(terral::MessageBoxKind, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    const auto box = terral::buildMessageBox(kind, QStringLiteral("Gravar as alterações?"), QStringLiteral("Confirm"));
    QStringList texts;
    for (const QAbstractButton *b : box->buttons())
        texts << b->text();
    // Both lists are sorted, so the order the box lays out its buttons does not matter.
    std::sort(texts.begin(), texts.end());
    QStringList expected = buttons;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts, expected);
    // Only Confirm uses the title passed in; the other kinds show applicationTitle.
    if (kind == terral::MessageBoxKind::Confirm)
        QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
    else
        QCOMPARE(box->windowTitle(), QString::fromUtf8(terral::applicationTitle));

    box->show();
    QApplication::setActiveWindow(box.get());
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    QWidget *focus = QApplication::focusWidget();
    // Keys go to the focused widget when there is one, since it is the one that receives them.
    QTest::keyClick(focus ? focus : box.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A mnemonic clicks the button as a short animation does, after a moment.
    QTRY_VERIFY(box->clickedButton());
    // messageBoxAnswer turns the clicked button into a Messages answer, compared as an int.
    QCOMPARE(int(terral::messageBoxAnswer(*box)), answer);
    QTRY_VERIFY(!box->isVisible());
}

int main(int argc, char *argv[])
{
    // terral::Application is used instead of QTEST_MAIN because uncaughtErrors expects errors
    // escaping a plain QWidget's handler to become error boxes.
    terral::Application app(argc, argv);
    ShellErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_errors.moc"
