// Where a document went: after a document is written from the window, the status line names its
// full path and opens its folder; a desktop with no program for it gets a message naming the folder.
#include "fixture.h"
#include "shell_fakes.h"
#include "ui/statusline.h"
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace shelltest;

namespace {

// Clicks the button as a person would; false when there is no such button.
bool click(QWidget *in, const QString &name)
{
    auto *b = in->findChild<QAbstractButton *>(name);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// One planting, so that a report lists it instead of saying that none matched.
void addPlanting(testsupport::WorkFolder &folder)
{
    folder.exec(QStringLiteral("INSERT INTO TRL140 VALUES ('2024/25','2024-09-15','T01','Soja',NULL,10.0,5.0);"));
}

} // namespace

class ShellDocuments : public QObject
{
    Q_OBJECT

private slots:
    void init() { QDir::setCurrent(QDir::tempPath()); }
    void statusLineNamesDocument_data();
    void statusLineNamesDocument();
    void folderThatNoProgramOpens();
    void leavingThePageHidesTheLine();
};

void ShellDocuments::statusLineNamesDocument_data()
{
    QTest::addColumn<QString>("menuTile");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("clicks"); // buttons of the page, in order
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens"); // a program on the desktop takes the document

    QTest::newRow("report") << "Panel6" << "TabSheet13" << QStringList{"Panel29"} << "REL_HTML.HTML" << true;
    QTest::newRow("report, nothing opens it")
        << "Panel6" << "TabSheet13" << QStringList{"Panel29"} << "REL_HTML.HTML" << false;
    QTest::newRow("search spreadsheet from plots")
        << "Panel_Talhao" << "TabSheet4" << QStringList{"Image17", "Image31", "Image32"} << "REL_EXCEL.CSV" << true;
    QTest::newRow("economics csv")
        << "Panel_Economia" << "TabSheetEconomia" << QStringList{"Botao_CSV_Economia"} << "REL_ECONOMIA.CSV" << false;
}

void ShellDocuments::statusLineNamesDocument()
{
    QFETCH(QString, menuTile);
    QFETCH(QString, page);
    QFETCH(QStringList, clicks);
    QFETCH(QString, file);
    QFETCH(bool, opens);
    testsupport::WorkFolder folder;
    addPlanting(folder);
    Fakes fakes;
    fakes.opener->opens = opens;
    Shell shell;
    shell.start();
    auto *line = shell.window.findChild<terral::DocumentStatusLine *>("LinhaStatus");
    QVERIFY(line);
    QVERIFY(line->isHidden());

    QVERIFY(click(shell.window.page(1), menuTile));
    for (const QString &name : clicks) {
        QWidget *visible = shell.window.findChild<QWidget *>(page);
        if (!visible->isVisible())
            visible = shell.window.findChild<QWidget *>("TabSheet12");
        QVERIFY2(click(visible, name), qPrintable(name));
    }
    QTRY_VERIFY(!fakes.opener->opened.isEmpty()); // some documents are written off the window's thread

    const QString path = QDir::toNativeSeparators(folder.file(file));
    QCOMPARE(fakes.opener->opened, QStringList{file});
    QVERIFY(line->isVisible());
    const QString shown = line->findChild<QLabel *>("LinhaStatusTexto")->text();
    QVERIFY2(shown.contains(path), qPrintable(shown));
    if (opens) {
        QCOMPARE(fakes.messages->informs, QStringList());
    } else {
        QCOMPARE(fakes.messages->informs.size(), 1);
        const QString told = fakes.messages->informs.first();
        QVERIFY2(told.contains(file) && told.contains(QDir::toNativeSeparators(folder.path())), qPrintable(told));
    }

    fakes.opener->opens = true;
    QVERIFY(click(line, "AbrirPasta"));
    QCOMPARE(fakes.opener->opened.last(), QDir::toNativeSeparators(folder.path()));
}

// Abrir pasta on a desktop with no file manager says so instead of nothing.
void ShellDocuments::folderThatNoProgramOpens()
{
    testsupport::WorkFolder folder;
    addPlanting(folder);
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(click(shell.window.page(1), "Panel6"));
    QVERIFY(click(shell.window.findChild<QWidget *>("TabSheet13"), "Panel29"));
    fakes.opener->opens = false;
    QVERIFY(click(shell.window.statusLine(), "AbrirPasta"));
    QCOMPARE(fakes.messages->informs.size(), 1);
    QVERIFY2(fakes.messages->informs.first().contains(QDir::toNativeSeparators(folder.path())),
             qPrintable(fakes.messages->informs.first()));
}

void ShellDocuments::leavingThePageHidesTheLine()
{
    testsupport::WorkFolder folder;
    addPlanting(folder);
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(click(shell.window.page(1), "Panel6"));
    QVERIFY(click(shell.window.findChild<QWidget *>("TabSheet13"), "Panel29"));
    QVERIFY(shell.window.statusLine()->isVisible());
    QTest::keyClick(&shell.window, Qt::Key_Escape);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QVERIFY(shell.window.statusLine()->isHidden());
}

QTEST_MAIN(ShellDocuments)
#include "shell_documents.moc"
