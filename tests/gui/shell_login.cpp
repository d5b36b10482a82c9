// The login check at start and the login dialog itself.
#include "fixture.h"
#include "shell_fakes.h"
#include "app/tiles.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

using namespace shelltest;

namespace {
// Shown through the fake's informs whenever the typed user differs from the stored one in any way
// (case, a leading or trailing blank, nothing typed), and it wins over a wrong password, as the
// "wrong user and password" row shows.
const QString wrongUser = QStringLiteral("Usuário Incorreto! O sistema será finalizado.");
// Expected only when the user matches exactly and the password does not: "S3nha" against "s3nha",
// a trailing blank, or "x" typed against a stored empty text.
const QString wrongPassword = QStringLiteral("Senha Incorreta! O sistema será finalizado.");
}

class ShellLogin : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void minimiseAndRestoreDoNotAskAgain();
    void dialogLayout();
    void dialogCloses_data();
    void dialogCloses();
    void keyboard_data();
    void keyboard();
};

// With no EMP001 row, or a first row whose user is NULL or empty, the dialog is never shown and
// the check passes. A user of two blanks is still a user and is asked for. A NULL password accepts
// an empty typed one, but a stored '' refuses "x". Only the first stored row is compared, so
// typing the second row's "bia"/"b" still gets wrongUser.
void ShellLogin::check_data()
{
    QTest::addColumn<QString>("rows");        // EMP001 rows as SQL VALUES, empty for none
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<bool>("typeNothing");    // the dialog's close button before typing
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("message");     // empty when the check passes

    QTest::newRow("no row") << "" << "" << "" << false << false << "";
    QTest::newRow("null user") << "(NULL, 'x')" << "" << "" << false << false << "";
    QTest::newRow("empty user") << "('', 'x')" << "" << "" << false << false << "";
    QTest::newRow("right user and password") << "('ana', 's3nha')" << "ana" << "s3nha" << false << true << "";
    QTest::newRow("wrong user") << "('ana', 's3nha')" << "bia" << "s3nha" << false << true << wrongUser;
    QTest::newRow("wrong user and password") << "('ana', 's3nha')" << "bia" << "x" << false << true << wrongUser;
    QTest::newRow("wrong password") << "('ana', 's3nha')" << "ana" << "S3nha" << false << true << wrongPassword;
    QTest::newRow("user in other case") << "('ana', 's3nha')" << "Ana" << "s3nha" << false << true << wrongUser;
    QTest::newRow("leading blank") << "('ana', 's3nha')" << " ana" << "s3nha" << false << true << wrongUser;
    QTest::newRow("trailing blank") << "('ana', 's3nha')" << "ana " << "s3nha" << false << true << wrongUser;
    QTest::newRow("password with blank") << "('ana', 's3nha')" << "ana" << "s3nha " << false << true << wrongPassword;
    QTest::newRow("empty password left empty") << "('ana', NULL)" << "ana" << "" << false << true << "";
    QTest::newRow("empty password, one typed") << "('ana', '')" << "ana" << "x" << false << true << wrongPassword;
    QTest::newRow("blanks as user") << "('  ', 'p')" << "  " << "p" << false << true << "";
    QTest::newRow("blanks as user, none typed") << "('  ', 'p')" << "" << "p" << false << true << wrongUser;
    QTest::newRow("closed before typing") << "('ana', 's3nha')" << "" << "" << true << true << wrongUser;
    QTest::newRow("only the first row counts") << "('ana', 'a'), ('bia', 'b')" << "bia" << "b" << false << true
                                               << wrongUser;
}

// Each row seeds EMP001, gives the fake login dialog its typed answers, leaves an unsaved crop
// text, starts the shell, and then checks how often the dialog appeared, what was said and whether
// the window stayed.
void ShellLogin::check()
{
    QFETCH(QString, rows);
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(bool, typeNothing);
    QFETCH(bool, asked);
    QFETCH(QString, message);

    testsupport::WorkFolder folder;
    // The "no row" case leaves EMP001 empty instead of inserting an empty VALUES list.
    if (!rows.isEmpty())
        folder.exec("INSERT INTO EMP001 (USUSIS, SENUSU) VALUES " + rows);
    Fakes fakes;
    Shell shell;
    shell.login.user = typedUser;
    shell.login.password = typedPassword;
    shell.login.typeNothing = typeNothing;
    // Something left unsaved must not hold up the end after a failed check.
    fakes.messages->answer = terral::Messages::Cancel;
    shell.store->table("TRL090").setText("DESCUL", "Soja");

    shell.start();

    // Shown once when there is a user to check, never otherwise, so a closed or refused dialog is
    // never offered again.
    QCOMPARE(shell.login.shown, asked ? 1 : 0);
    QCOMPARE(fakes.messages->informs, message.isEmpty() ? QStringList() : QStringList{message});
    // A failed check ends the program, so the window is visible exactly when no message was given.
    QCOMPARE(shell.window.isVisible(), message.isEmpty());
    QVERIFY(fakes.messages->asked.isEmpty());
    if (message.isEmpty())
        QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    // The stored values are never touched by the check.
    if (!rows.isEmpty()) {
        store::TableCursor &emp = shell.store->table("EMP001");
        // The check reads EMP001 without opening an edit or moving off the first row.
        QCOMPARE(emp.state(), store::TableCursor::Browse);
        QCOMPARE(emp.currentRow(), 0);
    }
}

// The login is asked once, on the first show; minimising, restoring and a second showFirstTime
// call must neither ask again nor send the plots page back to the menu.
void ShellLogin::minimiseAndRestoreDoNotAskAgain()
{
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO EMP001 (USUSIS, SENUSU) VALUES ('ana', 's3nha')");
    Fakes fakes;
    Shell shell;
    shell.login.user = "ana";
    shell.login.password = "s3nha";
    shell.window.show();
    // Polled, since the dialog may come up only once events run after show.
    QTRY_COMPARE(shell.login.shown, 1);

    shell.window.openPlotsPage();
    shell.window.showMinimized();
    QCoreApplication::processEvents();
    shell.window.showNormal();
    QCoreApplication::processEvents();
    // Called by hand to prove the once-only rule holds even when this entry point runs again.
    shell.window.showFirstTime();

    QCOMPARE(shell.login.shown, 1);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet4"});
}

void ShellLogin::dialogLayout()
{
    terral::LoginDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Senha de Usuário"));
    QCOMPARE(dialog.size(), QSize(454, 246));
    // Equal minimum and maximum sizes keep the dialog from being resized; the next line removes
    // the minimise and maximise buttons.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    auto *memo = dialog.findChild<QPlainTextEdit *>("Memo1");
    QVERIFY(memo);
    QVERIFY(memo->isReadOnly());
    const QStringList lines = memo->toPlainText().split('\n');
    // The help text is 13 lines, with the eighth one (index 7) left blank.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.first(), QStringLiteral("A senha de usuário é a "));
    QCOMPARE(lines.at(7), QString());
    QCOMPARE(lines.last(), QStringLiteral("dados de sua empresa."));

    auto *password = dialog.findChild<QLineEdit *>("MaskEdit1");
    QVERIFY(password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->geometry(), QRect(233, 111, 152, 21));
    QCOMPARE(dialog.findChild<QLineEdit *>("Edit1")->geometry(), QRect(233, 84, 152, 21));
    auto *confirm = dialog.findChild<QWidget *>("Panel2");
    QCOMPARE(confirm->geometry(), QRect(264, 199, 182, 36));
    // The confirm panel takes no focus, so the keyboard can only close the dialog by leaving the
    // password edit, as the keyboard test shows.
    QCOMPARE(confirm->focusPolicy(), Qt::NoFocus);
    QCOMPARE(confirm->findChild<QLabel *>("Label3")->text(), QStringLiteral("Confirmar"));
}

void ShellLogin::dialogCloses_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::newRow("panel") << "Panel2";
    QTest::newRow("its caption") << "Label3";
}

// Both the panel and its caption close the dialog, and the typed user is still readable once it is
// hidden.
void ShellLogin::dialogCloses()
{
    QFETCH(QString, clicked);
    terral::LoginDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QLineEdit *>("Edit1")->setText("ana");

    // Clicked at (3, 3), inside the widget near its top-left corner, and not at the centre QTest
    // would pick by default.
    QTest::mouseClick(dialog.findChild<QWidget *>(clicked), Qt::LeftButton, {}, QPoint(3, 3));

    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.userText(), QStringLiteral("ana"));
}

void ShellLogin::keyboard_data()
{
    // Key_Backtab is paired with no modifier in keyboard(), and it must still count as leaving the
    // password edit.
    QTest::addColumn<Qt::Key>("leave");
    QTest::newRow("Tab") << Qt::Key_Tab;
    QTest::newRow("Shift+Tab") << Qt::Key_Backtab;
}

// Through the real modal run: focus starts in the user edit, Tab moves to the password edit,
// and leaving the password edit either way closes the dialog.
void ShellLogin::keyboard()
{
    QFETCH(Qt::Key, leave);
    terral::LoginDialog dialog;
    QString focusAtStart;
    QString focusAfterTab;
    bool closedByLeaving = false;
    // showModal below blocks until the dialog closes, so the typing is queued with a zero timer
    // and runs inside that modal loop.
    QTimer::singleShot(0, &dialog, [&] {
        if (QTest::qWaitForWindowActive(&dialog) && QApplication::focusWidget()) {
            focusAtStart = QApplication::focusWidget()->objectName();
            QTest::keyClicks(QApplication::focusWidget(), "ana");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focusAfterTab = QApplication::focusWidget()->objectName();
            QTest::keyClicks(QApplication::focusWidget(), "pw");
            QTest::keyClick(QApplication::focusWidget(), leave);
            closedByLeaving = dialog.isHidden();
        }
        if (dialog.isVisible())
            dialog.close(); // keeps a failing run from waiting for a person
    });
    // Returns only once the dialog is hidden, by the keys above or by the fallback close.
    dialog.showModal();

    QCOMPARE(focusAtStart, QStringLiteral("Edit1"));
    QCOMPARE(focusAfterTab, QStringLiteral("MaskEdit1"));
    QVERIFY(closedByLeaving);
    // The texts stay readable after the modal run ends.
    QCOMPARE(dialog.userText(), QStringLiteral("ana"));
    QCOMPARE(dialog.passwordText(), QStringLiteral("pw"));
}

QTEST_MAIN(ShellLogin)
#include "shell_login.moc"
