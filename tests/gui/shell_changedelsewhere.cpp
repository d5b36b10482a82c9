// A post over a record another person or program changed since the edit began: nothing is written,
// what was typed is shown beside what is stored now, and reloading puts the typed values over the
// stored ones, to be posted again. A record deleted meanwhile is said so, the typed values kept.
#include "fixture.h"
#include "shell_fakes.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace shelltest;
using store::TableCursor;

namespace {

// The main window on a farm with one planting, its page open.
struct Farm {
    testsupport::WorkFolder folder;
    testsupport::LocaleGuard locale{testsupport::ptBR()};
    Fakes fakes;
    std::unique_ptr<Shell> shell;

    Farm()
    {
        folder.exec("INSERT INTO TRL140 (CODSFR, DATINI, CODTAL, DESCUL, ESTSAC, PERSAC) "
                    "VALUES ('2023/24', '2023-10-01', 'T1', 'Soja', 5919, 162.12)");
        shell = std::make_unique<Shell>();
        shell->start();
        QApplication::setActiveWindow(&shell->window);
        QTest::mouseClick(shell->window.page(1)->findChild<QWidget *>("Image5"), Qt::LeftButton);
    }
    QWidget *page() { return shell->window.findChild<QWidget *>("TabSheet6"); }
    QLineEdit *field(const char *name) { return page()->findChild<QLineEdit *>(name); }
    TableCursor &plantings() { return shell->store->table("TRL140"); }
    void type(const char *name, const QString &text)
    {
        QLineEdit *edit = field(name);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void post()
    {
        auto *button = page()->findChild<QAbstractButton *>("nbPost");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString storedNow(const char *column)
    {
        auto other = store::Store::open();
        TableCursor &t = other->table("TRL140");
        return t.text(0, t.columnIndex(QString::fromLatin1(column)));
    }
};

} // namespace

class ShellChangedElsewhere : public QObject
{
    Q_OBJECT
private slots:
    void reloadKeepsTypedValues_data();
    void reloadKeepsTypedValues();
    void deletedMeanwhile();
};

void ShellChangedElsewhere::reloadKeepsTypedValues_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("Sim: reload") << true;
    QTest::newRow("Não: stays as typed") << false;
}

void ShellChangedElsewhere::reloadKeepsTypedValues()
{
    QFETCH(bool, reload);
    Farm farm;
    farm.type("DBEdit16", "7000"); // Estimativa de Sacas Colhidas
    QCOMPARE(farm.plantings().state(), TableCursor::Edit);
    // Another person changes the price meanwhile.
    farm.folder.exec("UPDATE TRL140 SET PERSAC = 170");
    farm.fakes.messages->confirmAnswer = reload;
    farm.post();

    // One question, naming both fields as typed and as stored now; nothing written yet.
    QCOMPARE(farm.fakes.messages->confirms.size(), 1);
    const QString question = farm.fakes.messages->confirms.constFirst();
    QVERIFY2(question.contains("Estimativa de Sacas Colhidas: você digitou \"7000\"; gravado agora: \"5919\""),
             qPrintable(question));
    QVERIFY2(question.contains("você digitou \"162,12\"; gravado agora: \"170\""), qPrintable(question));
    QVERIFY(farm.fakes.messages->shownErrors().isEmpty());
    QCOMPARE(farm.storedNow("ESTSAC"), QStringLiteral("5919"));
    QCOMPARE(farm.plantings().state(), TableCursor::Edit);
    QCOMPARE(farm.field("DBEdit16")->text(), QStringLiteral("7000"));
    QCOMPARE(farm.field("DBEdit17")->text(), reload ? QStringLiteral("170") : QStringLiteral("162,12"));

    farm.post();
    if (reload) {
        // Over the reloaded record the post goes through, the other person's price kept.
        QCOMPARE(farm.plantings().state(), TableCursor::Browse);
        QCOMPARE(farm.storedNow("ESTSAC"), QStringLiteral("7000"));
        QCOMPARE(farm.storedNow("PERSAC"), QStringLiteral("170"));
    } else {
        // Asked again; nothing written over the other person's change.
        QCOMPARE(farm.fakes.messages->confirms.size(), 2);
        QCOMPARE(farm.storedNow("ESTSAC"), QStringLiteral("5919"));
        QCOMPARE(farm.field("DBEdit16")->text(), QStringLiteral("7000"));
    }
}

void ShellChangedElsewhere::deletedMeanwhile()
{
    Farm farm;
    farm.type("DBEdit16", "7000");
    farm.folder.exec("DELETE FROM TRL140");
    farm.post();
    QCOMPARE(farm.fakes.messages->confirms.size(), 0);
    QCOMPARE(farm.fakes.messages->shownErrors().size(), 1);
    QVERIFY2(farm.fakes.messages->shownErrors().constFirst().contains("excluído"),
             qPrintable(farm.fakes.messages->shownErrors().constFirst()));
    QCOMPARE(farm.plantings().state(), TableCursor::Edit);
    QCOMPARE(farm.field("DBEdit16")->text(), QStringLiteral("7000"));
}

QTEST_MAIN(ShellChangedElsewhere)
#include "shell_changedelsewhere.moc"
