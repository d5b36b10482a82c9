// Main menu tiles, back tiles, search round trip, help tile and web link.
#include "desktopservices.h"
#include "fixture.h"
#include "recordpage.h"
#include "reportpage.h"
#include "searchpage.h"
#include "shell_fakes.h"
#include "tiles.h"
#include <QDir>
#include <QLabel>

using namespace shelltest;

class ShellNavigation : public QObject
{
    Q_OBJECT

private slots:
    void startsOnMenu();
    void tiles_data();
    void tiles();
    void backTileKeepsEditedRow();
    void searchRoundTrip();
    void menuLinks_data();
    void menuLinks();
    void desktopTarget_data();
    void desktopTarget();
};

void ShellNavigation::startsOnMenu()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    shell.start();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QCOMPARE(shell.window.windowTitle(), QStringLiteral("TERRAL - Planejamento de Safra"));
    QCOMPARE(shell.window.size(), QSize(744, 544));
    QVERIFY(!(shell.window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(shell.window.pages().size(), 13);
    for (int i = 0; i < 13; ++i)
        QCOMPARE(shell.window.page(i + 1)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
}

void ShellNavigation::tiles_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("page");

    QTest::newRow("property") << "Painel_Empresa" << "I_Emp" << QPoint(8, 8) << "Cadastro de Propriedade" << "TabSheet2";
    QTest::newRow("settings") << "Panel_Configuracao" << "Image3" << QPoint(8, 76)
                              << "Configurações (Safra, Cultura, Tratamento...)" << "TabSheet3";
    QTest::newRow("plots") << "Panel_Talhao" << "Image1" << QPoint(76, 76) << "Cadastro de Talhões" << "TabSheet4";
    QTest::newRow("history") << "Panel_Historico" << "Image2" << QPoint(144, 76) << "Histórico de Talhões"
                             << "TabSheet5";
    QTest::newRow("plantings") << "Panel_lavoura" << "Image5" << QPoint(145, 142) << "Cadastro de Lavoura"
                               << "TabSheet6";
    QTest::newRow("seeds") << "Panel1" << "Image6" << QPoint(212, 207) << "Planejamento de Sementes" << "TabSheet7";
    QTest::newRow("fertilisers") << "Panel2" << "Image7" << QPoint(280, 207) << "Planejamento de Fertilizantes"
                                 << "TabSheet8";
    QTest::newRow("pesticides") << "Panel3" << "Image8" << QPoint(349, 207) << "Planejamento de Defensivos"
                                << "TabSheet9";
    QTest::newRow("diesel") << "Panel4" << "Image9" << QPoint(418, 207)
                            << "Planejamento de Óleo Diesel e Outras Despesas" << "TabSheet10";
    QTest::newRow("results") << "Panel5" << "Image10" << QPoint(281, 276) << "Resultado da Lavoura" << "TabSheet11";
    QTest::newRow("reports") << "Panel6" << "Image11" << QPoint(349, 339) << "Relatórios Gerais" << "TabSheet13";
}

// A click on the tile's picture shows exactly its page; the page's back tile returns to the menu.
void ShellNavigation::tiles()
{
    QFETCH(QString, panel);
    QFETCH(QString, picture);
    QFETCH(QPoint, at);
    QFETCH(QString, hint);
    QFETCH(QString, page);

    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    auto *tile = shell.window.page(1)->findChild<QWidget *>(panel);
    QVERIFY(tile);
    QCOMPARE(tile->geometry(), QRect(at, QSize(65, 65)));
    auto *pic = tile->findChild<terral::Picture *>(picture);
    QVERIFY(pic);
    QCOMPARE(pic->toolTip(), hint);
    QCOMPARE(pic->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(pic, Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{page});

    QWidget *target = shell.window.findChild<QWidget *>(page);
    if (auto *record = qobject_cast<terral::RecordPage *>(target))
        emit record->backRequested();
    else
        emit shell.window.reportPage()->backRequested();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QVERIFY(fakes.opener->opened.isEmpty());
}

void ShellNavigation::backTileKeepsEditedRow()
{
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    Fakes fakes;
    Shell shell;
    shell.start();
    store::TableCursor &plots = shell.store->table("TRL080");

    shell.window.Image1Click();
    plots.setText("LOCTAL", "Sede");
    emit qobject_cast<terral::RecordPage *>(shell.window.page(4))->backRequested();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    shell.window.Image1Click();

    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet4"});
    QCOMPARE(plots.state(), store::TableCursor::Edit);
    QCOMPARE(plots.text("LOCTAL"), QStringLiteral("Sede"));
}

void ShellNavigation::searchRoundTrip()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();

    shell.window.Image1Click();
    emit qobject_cast<terral::RecordPage *>(shell.window.page(4))->searchRequested("TTalhoes");
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet12"});
    QCOMPARE(shell.window.searchPage()->context(), QStringLiteral("TTalhoes"));

    emit shell.window.searchPage()->showPage("TabSheet4");
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet4"});
}

void ShellNavigation::menuLinks_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::CursorShape>("cursor");

    QTest::newRow("help tile") << "Image4" << "TERRAL - Manual do Sistema.pdf" << Qt::WhatsThisCursor;
    QTest::newRow("web link") << "Label77" << QString::fromUtf8(terral::TForm_TERRAL::webAddress)
                              << Qt::PointingHandCursor;
}

// Both hand their target to the desktop and leave the menu as it was, manual present or not.
void ShellNavigation::menuLinks()
{
    QFETCH(QString, widget);
    QFETCH(QString, target);
    QFETCH(Qt::CursorShape, cursor);

    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    auto *w = shell.window.page(1)->findChild<QWidget *>(widget);
    QVERIFY(w);
    QCOMPARE(w->cursor().shape(), cursor);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(fakes.opener->opened, QStringList{target});
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QVERIFY(fakes.messages->informed.isEmpty());
    QVERIFY(fakes.messages->errors.isEmpty());
}

void ShellNavigation::desktopTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("inFolder");

    QTest::newRow("manual") << "TERRAL - Manual do Sistema.pdf" << true;
    QTest::newRow("web address") << "https://www.terral.agr.br" << false;
    QTest::newRow("www without scheme") << "www.terral.agr.br" << false;
}

// File names resolve against the folder current when they are opened, not at start.
void ShellNavigation::desktopTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, inFolder);

    testsupport::WorkFolder first;
    const QString before = terral::desktopTarget(target);
    testsupport::WorkFolder second;
    const QString after = terral::desktopTarget(target);

    if (inFolder) {
        QCOMPARE(after, QDir(second.path()).absoluteFilePath(target));
        QVERIFY(before != after);
    } else {
        QCOMPARE(after, target);
    }
}

QTEST_MAIN(ShellNavigation)
#include "shell_navigation.moc"
