// Closing the main window with records left in Edit or Insert.
#include "fixture.h"
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include "app/session.h"
#include "shell_fakes.h"

using namespace shelltest;

namespace {
// A column's values as stored, read through a connection of its own.
QStringList stored(const QString &table, const QString &column)
{
    // Reading through a second store shows only what a post actually wrote, because the shell's
    // own cursor still holds the unposted value; a table with no rows gives an empty list.
    auto other = store::Store::open();
    store::TableCursor &t = other->table(table);
    QStringList values;
    for (int r = 0; r < t.rowCount(); ++r)
        values << t.text(r, t.columnIndex(column));
    return values;
}
} // namespace

// Each slot builds its own WorkFolder, Fakes and Shell, so nothing typed, stored or answered
// carries over from one test to the next.
class ShellClose : public QObject
{
    Q_OBJECT

private slots:
    void prompt_data();
    void prompt();
    void nothingChangedClosesWithoutAsking();
    void textStillInControlCounts();
    void refusedTextStillAsks_data();
    void refusedTextStillAsks();
    void failedLoginClosesWithoutAsking();
};

// Each row gives the table and column to change, whether a new record is appended first, the text
// typed, the fake's answer to the unsaved-changes question, whether close() succeeds, the column
// as stored afterwards, and how many error boxes appear.
void ShellClose::prompt_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("storedAfter");
    QTest::addColumn<int>("errors");

    // TRL080 rows edit the seeded plot in place, so a post gives {"Sede"}; TRL090 rows append
    // after the seeded "Soja", so posting "Milho" gives {"Soja", "Milho"}.
    QTest::newRow("Sim posts an edit") << "TRL080" << "LOCTAL" << false << "Sede" << int(terral::Messages::Yes)
                                       << true << QStringList{"Sede"} << 0;
    QTest::newRow("Sim posts a new record") << "TRL090" << "DESCUL" << true << "Milho"
                                            << int(terral::Messages::Yes) << true << QStringList{"Soja", "Milho"}
                                            << 0;
    QTest::newRow("Não discards an edit") << "TRL080" << "LOCTAL" << false << "Sede" << int(terral::Messages::No)
                                          << true << QStringList{"Beira-rio"} << 0;
    QTest::newRow("Não discards a new record") << "TRL090" << "DESCUL" << true << "Milho"
                                               << int(terral::Messages::No) << true << QStringList{"Soja"} << 0;
    QTest::newRow("Cancelar keeps open") << "TRL080" << "LOCTAL" << false << "Sede"
                                         << int(terral::Messages::Cancel) << false << QStringList{"Beira-rio"} << 0;
    // Appending a second "Soja" makes the post fail with one error box: the window stays open and
    // only the seeded "Soja" is stored.
    QTest::newRow("refused post keeps open") << "TRL090" << "DESCUL" << true << "Soja"
                                             << int(terral::Messages::Yes) << false << QStringList{"Soja"} << 1;
}

void ShellClose::prompt()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, append);
    QFETCH(QString, value);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QStringList, storedAfter);
    QFETCH(int, errors);

    // Every row starts from the same two seeded records: plot T1 'Beira-rio' in TRL080 and 'Soja'
    // in TRL090.
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    folder.exec("INSERT INTO TRL090 (DESCUL) VALUES ('Soja')");
    Fakes fakes;
    // The fake gives this answer to the one question; the int from the data column is cast back to
    // Messages::Answer.
    fakes.messages->answer = terral::Messages::Answer(answer);
    Shell shell;
    shell.start();
    // A reference into the shell's store, so after a refused close it still shows the shell's own
    // record.
    store::TableCursor &cursor = shell.store->table(table);
    if (append)
        cursor.append();
    cursor.setText(column, value);
    // Saved so that a refused close can be checked to leave the cursor in the same Edit or Insert
    // state.
    const store::TableCursor::State before = cursor.state();

    QCOMPARE(shell.window.close(), closed);

    // Exactly one question, even in the row whose post fails, so a refused save does not ask
    // again.
    QCOMPARE(fakes.messages->asked,
             QStringList{QString::fromUtf8(terral::unsavedQuestion)});
    QCOMPARE(fakes.messages->shownErrors().size(), errors);
    QCOMPARE(shell.window.isVisible(), !closed);
    // Sim rows show the new value committed, Não and Cancelar rows the seeded value.
    QCOMPARE(stored(table, column), storedAfter);
    if (!closed) {
        // Still there to be corrected or saved.
        QCOMPARE(cursor.state(), before);
        QCOMPARE(cursor.text(column), value);
    }
}

// Entering Edit on TRL080 and Insert on TRL090 without setting any field counts as nothing to
// save: the window closes and no question is asked.
void ShellClose::nothingChangedClosesWithoutAsking()
{
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    Fakes fakes;
    Shell shell;
    shell.start();
    shell.store->table("TRL080").edit();
    shell.store->table("TRL090").append();

    QVERIFY(shell.window.close());
    QVERIFY(fakes.messages->asked.isEmpty());
}

// A control that writes its text only when left: the text is taken before the question.
void ShellClose::textStillInControlCounts()
{
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    Fakes fakes;
    fakes.messages->answer = terral::Messages::Yes;
    Shell shell;
    shell.start();
    store::TableCursor &plots = shell.store->table("TRL080");
    // Stands in for a control that keeps typed text until it is left; writePending copies that
    // text into the cursor.
    struct TypedControl : store::PendingEditor {
        store::TableCursor &table;
        explicit TypedControl(store::TableCursor &cursor) : table(cursor) {}
        void writePending() override { table.setText("LOCTAL", "Sede"); }
    } control(plots);
    // Registering it lets the close flush pending text before deciding whether anything changed;
    // without the flush, edit() alone would leave nothing to ask about or save.
    store::PendingEditorRegistration registration(plots, control);
    plots.edit();

    QVERIFY(shell.window.close());
    // One question, asked after the flush, and Sim stores the flushed "Sede".
    QCOMPARE(fakes.messages->asked.size(), 1);
    QCOMPARE(stored("TRL080", "LOCTAL"), QStringList{"Sede"});
}

void ShellClose::refusedTextStillAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("errorBoxes");
    QTest::addColumn<QString>("area"); // what the plot's area holds afterwards
    QTest::newRow("Sim: refused again, stays open with one box")
        << int(terral::Messages::Yes) << false << 1 << "abc";
    // This row name holds "ã", so it is passed to newRow as a const char* through QByteArray.
    QTest::newRow(QByteArray::fromStdString("Não: text and record dropped, closes").constData())
        << int(terral::Messages::No) << true << 0 << "12,5";
    QTest::newRow("Cancelar: everything kept") << int(terral::Messages::Cancel) << false << 0 << "abc";
}

// "abc" typed into the plot's area on the real page: the close still asks.
void ShellClose::refusedTextStillAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, errorBoxes);
    QFETCH(QString, area);
    testsupport::WorkFolder folder;
    // ARETAL is seeded so that dropping the typed text brings back a known value.
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL, ARETAL) VALUES ('T1', 'Beira-rio', 12.5)");
    Fakes fakes;
    fakes.messages->answer = terral::Messages::Answer(answer);
    Shell shell;
    shell.start();
    // The window must be active for setFocus and the key clicks to reach the line edit.
    QApplication::setActiveWindow(&shell.window);
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    shell.window.openPlotsPage();
    auto *areaEdit = shell.window.page(4)->findChild<QLineEdit *>("DBEdit10");
    QVERIFY(areaEdit);
    areaEdit->setFocus();
    // Ctrl+A selects the existing "12,5", so "abc" replaces it instead of being added to it.
    QTest::keyClick(areaEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(areaEdit, "abc");
    store::TableCursor &plots = shell.store->table("TRL080");
    // A valid change to another field, so the record differs from what is stored apart from the
    // refused area text.
    plots.setText("LOCTAL", "Sede");

    QCOMPARE(shell.window.close(), closed);

    QCOMPARE(fakes.messages->asked, QStringList{QString::fromUtf8(terral::unsavedQuestion)});
    // Only Sim tries to post, and the post is refused on "abc", showing one box; Não and Cancelar
    // post nothing.
    QCOMPARE(fakes.messages->shownErrors().size(), errorBoxes);
    QCOMPARE(areaEdit->text(), area);
    // LOCTAL stays 'Beira-rio' in every row: Sim's post fails, Não drops the change, Cancelar
    // keeps it unposted.
    QCOMPARE(stored("TRL080", "LOCTAL"), QStringList{"Beira-rio"});
    // Only a close that went through leaves the cursor in Browse; otherwise the record stays in
    // Edit.
    QCOMPARE(plots.state(), closed ? store::TableCursor::Browse : store::TableCursor::Edit);
}

void ShellClose::failedLoginClosesWithoutAsking()
{
    testsupport::WorkFolder folder;
    // One user is seeded; the scripted login types "bia", who is not that user.
    folder.exec("INSERT INTO EMP001 (USUSIS, SENUSU) VALUES ('ana', 's3nha')");
    Fakes fakes;
    // Had the question been asked, Cancel would keep the window open; the test expects no question
    // at all.
    fakes.messages->answer = terral::Messages::Cancel;
    Shell shell;
    shell.login.user = "bia";
    shell.window.show();
    // Unposted text set before showFirstTime runs the login.
    shell.store->table("TRL090").setText("DESCUL", "Soja");
    shell.window.showFirstTime();

    // The failed login hides the window without asking, and the typed "Soja" is never stored, so
    // DESCUL reads empty.
    QVERIFY(!shell.window.isVisible());
    QVERIFY(fakes.messages->asked.isEmpty());
    QCOMPARE(stored("TRL090", "DESCUL"), QStringList());
}

QTEST_MAIN(ShellClose)
#include "shell_close.moc"
