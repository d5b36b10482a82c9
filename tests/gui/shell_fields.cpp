// What the user is told about a field: a text too long for its column names the field as the page
// labels it; a date that is not a date alone is told by the page that shows it, when it shows it.
#include "fixture.h"
#include "store/schema.h"
#include "shell_fakes.h"
#include "app/tiles.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using namespace shelltest;

namespace {

// Makes the file as another tool could have made it: `column` of `table` declared narrower.
void narrowColumn(testsupport::WorkFolder &folder, const char *table, const char *column, int width)
{
    QString create = store::schema::table(QLatin1String(table))->createStatement();
    create.replace(QRegularExpression(QStringLiteral("\\b%1 VARCHAR\\(\\d+\\)").arg(QLatin1String(column))),
                   QStringLiteral("%1 VARCHAR(%2)").arg(QLatin1String(column)).arg(width));
    folder.exec(QStringLiteral("DROP TABLE %1; %2; CREATE INDEX %1_PLANTIO ON %1 (CODSFR, CODTAL, DESCUL)")
                    .arg(QLatin1String(table), create));
}

// The control a label of `page` stands beside.
QWidget *labelled(QWidget *page, const QString &label)
{
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->text() == label && l->buddy())
            return l->buddy();
    return nullptr;
}

void clickMenuTile(Shell &shell, const char *picture)
{
    QTest::mouseClick(shell.window.page(1)->findChild<QWidget *>(picture), Qt::LeftButton);
}

} // namespace

class ShellFields : public QObject
{
    Q_OBJECT

private slots:
    void tooLongTextNamesFieldAsLabelled_data();
    void tooLongTextNamesFieldAsLabelled();
    void hiddenHistoryDateCheckedWhenShown();
};

void ShellFields::tooLongTextNamesFieldAsLabelled_data()
{
    QTest::addColumn<QString>("menuTile");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("label"); // the label beside the control; empty: the picture tile
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");

    QTest::newRow("season list over a narrower column")
        << "Image5" << "TabSheet6" << "Safra" << "TRL140" << "CODSFR"
        << QString::fromUtf8("O texto de \"Safra\" é longo demais: cabem no máximo 4 caracteres.");
    QTest::newRow("situation list over a narrower column")
        << "Image6" << "TabSheet7" << QString::fromUtf8("Situação") << "TRL150" << "SITPLA"
        << QString::fromUtf8("O texto de \"Situação\" é longo demais: cabem no máximo 5 caracteres.");
    QTest::newRow("plot picture path")
        << "Image1" << "TabSheet4" << "" << "TRL080" << "LIKTAL"
        << QString::fromUtf8("O texto de \"Foto do Talhão\" é longo demais: cabem no máximo 255 caracteres.");
}

// The lists offer texts that the edits of the page do not limit; the picture path comes from the
// picture dialog.
void ShellFields::tooLongTextNamesFieldAsLabelled()
{
    QFETCH(QString, menuTile);
    QFETCH(QString, page);
    QFETCH(QString, label);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, message);
    testsupport::WorkFolder folder;
    testsupport::LocaleGuard locale{testsupport::ptBR()};
    narrowColumn(folder, "TRL140", "CODSFR", 4);
    narrowColumn(folder, "TRL150", "SITPLA", 5);
    folder.exec("INSERT INTO TRL100 (CODSFR) VALUES ('2023/24')");
    folder.exec("INSERT INTO TRL080 (CODTAL) VALUES ('T1')");
    folder.exec("INSERT INTO TRL140 (CODTAL) VALUES ('T1')");
    folder.exec("INSERT INTO TRL150 (CODTAL) VALUES ('T1')");
    // A picture whose full path is longer than the column holds.
    QString deep = folder.path();
    while (deep.size() < 260)
        deep += QStringLiteral("/pasta-com-nome-comprido");
    QVERIFY(QDir().mkpath(deep));
    const QString picture = deep + QStringLiteral("/foto.png");
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fakes fakes;
    fakes.files->path = picture;
    Shell shell;
    shell.start();
    QApplication::setActiveWindow(&shell.window);
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    clickMenuTile(shell, qPrintable(menuTile));
    QWidget *shown = shell.window.findChild<QWidget *>(page);
    QVERIFY(shown->isVisible());
    store::TableCursor &cursor = shell.store->table(table);

    if (label.isEmpty()) {
        QTest::mouseClick(shown->findChild<QAbstractButton *>("Image24"), Qt::LeftButton);
    } else {
        QWidget *list = labelled(shown, label);
        QVERIFY(list);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down); // the first item, as a person picks it from the keyboard
    }

    QCOMPARE(fakes.messages->shownErrors(), QStringList{message});
    // Refused: the record keeps its empty value.
    QCOMPARE(cursor.text(column), QString());
}

// An export walking the occurrences behind the hidden history page says nothing of their dates;
// the page tells of the date it shows when it is shown again.
void ShellFields::hiddenHistoryDateCheckedWhenShown()
{
    testsupport::WorkFolder folder;
    testsupport::LocaleGuard locale{testsupport::ptBR()};
    folder.exec("INSERT INTO TRL085 (CODTAL, DATHIS, OCOTAL) VALUES ('T1', '2021-09-10', 'Geada'), "
                "('T1', '2021-09-12 08:30:00', 'Chuva'), ('T2', '2021-09-13 17:00:00', 'Praga')");
    Fakes fakes;
    Shell shell;
    shell.start();
    QApplication::setActiveWindow(&shell.window);
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    clickMenuTile(shell, "Image2");
    QCOMPARE(fakes.messages->shownErrors(), QStringList());
    QTest::mouseClick(shell.window.findChild<QWidget *>("TabSheet5")->findChild<QAbstractButton *>("Image16"),
                      Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet12"});
    QWidget *search = shell.window.findChild<QWidget *>("TabSheet12");

    QTest::mouseClick(search->findChild<QAbstractButton *>("Image31"), Qt::LeftButton);
    // Each written off the window's thread: the next tile once the one before is done.
    QTest::mouseClick(search->findChild<QAbstractButton *>("Image32"), Qt::LeftButton);
    QTRY_COMPARE(fakes.opener->opened.size(), 1);
    QTest::mouseClick(search->findChild<QAbstractButton *>("Image34"), Qt::LeftButton);
    QTRY_COMPARE(fakes.opener->opened.size(), 2);

    QCOMPARE(fakes.opener->opened.size(), 2);
    QCOMPARE(fakes.messages->shownErrors(), QStringList());
    QCOMPARE(shell.store->table("TRL085").currentRow(), 2);

    QTest::mouseClick(search->findChild<QAbstractButton *>("Image33"), Qt::LeftButton);

    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet5"});
    QCOMPARE(fakes.messages->shownErrors(), QStringList{"'13/09/2021 17:00:00' is not a valid date."});
}

QTEST_MAIN(ShellFields)
#include "shell_fields.moc"
