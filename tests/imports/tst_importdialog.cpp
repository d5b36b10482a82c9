/*
 * Drives the "Importar planilha…" dialog of the record pages with mouse and key events. Fixture
 * supplies a store, a fake file chooser (files->spreadsheet is the path it returns, and an empty
 * path means cancelled) and fake message boxes that record what was said. A test writes a
 * spreadsheet, clicks a page's import button, finds the dialog as the page child named
 * importDialog, and checks its format label, column combos, preview table, summary and buttons. It
 * then checks what was stored and what was said. An application event filter hooks the dialog's
 * first Show for the case that must act while the check is still running.
 */
#include "../gui/pages_fakes.h"
#include "pages/describedpage.h"
#include "pages/importdialog.h"
#include "pages/recordpage.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <utility>

using namespace terral;
using pagestest::Fixture;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed or short write stops the whole run, because the dialog would otherwise read a wrong
    // file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The ten record pages in one window, the one named shown.
struct Window {
    // Builds every record page under one holder and makes visible only the page whose objectName
    // is shown. page is that page as a DescribedPage, and it stays null if none matches.
    explicit Window(store::Store &store, const QString &shown)
    {
        for (RecordPage *p : createRecordPages(store, &holder)) {
            p->setVisible(p->objectName() == shown);
            if (p->objectName() == shown)
                page = qobject_cast<DescribedPage *>(p);
        }
        holder.resize(760, 560);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
    }
    QWidget holder;
    DescribedPage *page = nullptr;
};

// Looks a child up by object name at any depth. When it is missing, the run stops with qFatal
// instead of returning null, so callers can use the pointer at once.
template <typename W> W *child(QObject *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// Collects the text of one column, top row first.
QStringList column(QTableWidget *table, int column)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, column)->text();
    return texts;
}

} // namespace

// "Importar planilha…" on the record pages, driven as a person drives it.
class TstImportDialog : public QObject
{
    Q_OBJECT
private slots:
    void everyPageWithASpreadsheetTableHasTheButton();
    void previewThenOnlyTheValidLines();
    void matchingChangedFromTheKeyboard();
    void largeFileCancelledWhileChecked();
    void importCancelledStoresNothing();
    void unreadableChoiceSaidAndNoDialog();
    void cropsFromTheSettingsPage();

private:
    // Sees every event of the application while installed. On the first Show of an ImportDialog,
    // std::exchange clears m_onShown before calling it, so the hook runs at most once. Returning
    // false lets the event go on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_onShown)
            if (auto *d = qobject_cast<ImportDialog *>(watched))
                std::exchange(m_onShown, nullptr)(d);
        return false;
    }
    std::function<void(ImportDialog *)> m_onShown;
};

void TstImportDialog::everyPageWithASpreadsheetTableHasTheButton()
{
    Fixture f;
    QWidget holder;
    QStringList with;
    for (RecordPage *p : createRecordPages(f.open(), &holder)) {
        for (QPushButton *b : p->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QLatin1String("importSpreadsheet"))) {
                QCOMPARE(b->text(), QStringLiteral("Importar planilha…"));
                with << p->objectName() + QLatin1Char(':') + b->objectName();
            }
    }
    // The order is page creation order, then child order within each page.
    QCOMPARE(with, (QStringList{"TabSheet3:importSpreadsheet_TRL090", "TabSheet3:importSpreadsheet_TRL100",
                                "TabSheet4:importSpreadsheet", "TabSheet5:importSpreadsheet",
                                "TabSheet6:importSpreadsheet", "TabSheet7:importSpreadsheet",
                                "TabSheet8:importSpreadsheet", "TabSheet9:importSpreadsheet",
                                "TabSheet10:importSpreadsheet", "TabSheet11:importSpreadsheet"}));
}

void TstImportDialog::previewThenOnlyTheValidLines()
{
    Fixture f;
    // An existing T01 makes the file's T01 line a duplicate.
    f.folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T01', 'Sede');");
    // The file has a byte order mark, CRLF line breaks and three data lines: one valid, one
    // duplicate and one with a non-number in the Área column.
    writeFile(f.folder.file("talhoes.csv"), "\xEF\xBB\xBF" "Código do Talhão;Área;Localização\r\n"
                                            "T02;1.234,5;Baixada\r\n"
                                            "T01;3;Repetido\r\n"
                                            "T03;doze;Morro\r\n");
    f.files->spreadsheet = f.folder.file("talhoes.csv");
    Window w(f.open(), QStringLiteral("TabSheet4"));
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet"), Qt::LeftButton);
    QCOMPARE(f.files->spreadsheetsAsked, 1);
    auto *dialog = child<ImportDialog>(w.page, "importDialog");
    QVERIFY(dialog->isVisible());
    QCOMPARE(child<QLabel>(dialog, "importFormat")->text(),
             QStringLiteral("Separador: ponto e vírgula (;). Codificação: UTF-8 com BOM."));
    // The second file column is matched to the field by its header, Área.
    QCOMPARE(child<QComboBox>(dialog, "importColumn1")->currentText(), QStringLiteral("Área"));
    auto *preview = child<QTableWidget>(dialog, "importPreview");
    QCOMPARE(column(preview, 0), (QStringList{"2", "3", "4"}));
    // "1.234,5" is shown as "1234,5". The refused "doze" leaves the cell empty.
    QCOMPARE(column(preview, 5), (QStringList{"1234,5", "3", ""})); // ARETAL as the page shows it
    QCOMPARE(column(preview, 7), (QStringList{"ok", "já existe um registro T01", "Área: \"doze\" não é um número"}));
    QCOMPARE(child<QLabel>(dialog, "importSummary")->text(),
             QStringLiteral("3 linha(s): 1 válida(s), 2 recusada(s), 0 com aviso."));
    // With any line refused, importing all is disabled, and only the valid lines can be imported.
    QVERIFY(!child<QPushButton>(dialog, "importAll")->isEnabled());

    QTest::mouseClick(child<QPushButton>(dialog, "importValid"), Qt::LeftButton);
    // The rejected file's path appears with native separators, the form the message uses.
    QCOMPARE(f.messages->informs,
             (QStringList{"1 linha(s) gravada(s) em Cadastro de Talhões. 2 linha(s) recusada(s), com o motivo na última "
                          "coluna, em \"" + QDir::toNativeSeparators(f.folder.file("talhoes-recusadas.csv"))
                          + "\": corrija-as e importe esse arquivo."}));
    // Waits until the dialog is no longer a child of the page.
    QTRY_VERIFY(!w.page->findChild<ImportDialog *>());
    // There are two rows: the T01 inserted above and the new T02.
    QCOMPARE(w.page->cursor()->rowCount(), 2); // the page shows the new plot at once
    QCOMPARE(f.stored("TRL080", 1, "CODTAL"), QStringLiteral("T02"));
    QCOMPARE(f.stored("TRL080", 1, "ARETAL"), QStringLiteral("1234,5"));
    QVERIFY(QFile::exists(f.folder.file("talhoes-recusadas.csv")));
}

void TstImportDialog::matchingChangedFromTheKeyboard()
{
    Fixture f;
    // The header "Identificação" matches no field, so the required code column is left unmatched.
    writeFile(f.folder.file("t.csv"), "Identificação;Área\nA1;1\nA2;2\n");
    f.files->spreadsheet = f.folder.file("t.csv");
    Window w(f.open(), QStringLiteral("TabSheet4"));
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet"), Qt::LeftButton);
    auto *dialog = child<ImportDialog>(w.page, "importDialog");
    // The plot's code is said missing before any line is judged.
    auto *problem = child<QLabel>(dialog, "importProblem");
    QCOMPARE(problem->text(), QStringLiteral("Falta no arquivo a coluna obrigatória Código do Talhão. Indique qual coluna "
                                             "do arquivo a preenche. Nada foi importado."));
    QCOMPARE(child<QTableWidget>(dialog, "importPreview")->rowCount(), 0);
    QVERIFY(!child<QPushButton>(dialog, "importAll")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "importValid")->isEnabled());

    auto *first = child<QComboBox>(dialog, "importColumn0");
    first->setFocus();
    // One Down key moves from "(não importar)" to the first field. The asterisk marks it as
    // required.
    QTest::keyClick(first, Qt::Key_Down); // "(não importar)" to the first field, the plot's code
    QCOMPARE(first->currentText(), QStringLiteral("Código do Talhão *"));
    QVERIFY(problem->text().isEmpty());
    // As soon as the column is matched, the problem text clears and both lines are judged valid.
    QCOMPARE(child<QLabel>(dialog, "importSummary")->text(), QStringLiteral("2 linha(s): 2 válida(s), 0 recusada(s), 0 com aviso."));
    QTest::mouseClick(child<QPushButton>(dialog, "importAll"), Qt::LeftButton);
    QCOMPARE(f.messages->informs, QStringList{"2 linha(s) gravada(s) em Cadastro de Talhões."});
    QCOMPARE(f.stored("TRL080", 1, "CODTAL"), QStringLiteral("A2"));
}

void TstImportDialog::largeFileCancelledWhileChecked()
{
    Fixture f;
    // Forty thousand lines make the check long enough to report progress more than once.
    QByteArray bytes("Cultura\n");
    for (int i = 0; i < 40000; ++i)
        bytes += "Cultura " + QByteArray::number(i) + "\n";
    writeFile(f.folder.file("c.csv"), bytes);
    f.files->spreadsheet = f.folder.file("c.csv");
    Window w(f.open(), QStringLiteral("TabSheet3"));
    ImportDialog *seen = nullptr;
    QList<bool> barShown;
    // Shown before its check begins: from the first sign of progress on, the person clicks Cancelar.
    m_onShown = [&](ImportDialog *d) {
        seen = d;
        connect(d, &ImportDialog::progressed, this, [&] {
            barShown << child<QWidget>(seen, "importProgress")->isVisible();
            // Cancel is clicked only on the first progress. Later signals only record whether the
            // bar is visible.
            if (barShown.size() == 1)
                QTest::mouseClick(child<QPushButton>(seen, "importCancel"), Qt::LeftButton);
        });
    };
    auto *button = child<QPushButton>(w.page, "importSpreadsheet_TRL090");
    // The filter is installed only around the click, so no other Show reaches the hook.
    qApp->installEventFilter(this);
    QTest::mouseClick(button, Qt::LeftButton);
    qApp->removeEventFilter(this);
    m_onShown = nullptr;
    QVERIFY(seen);
    QCOMPARE(barShown.value(0), true);
    QVERIFY(seen->lastRun().cancelled);
    // Fewer than 40000 lines were checked, which shows the cancel stopped the check partway.
    QVERIFY(seen->lastRun().lines < 40000);
    QCOMPARE(child<QLabel>(seen, "importSummary")->text(), QStringLiteral("Importação cancelada; nada foi gravado."));
    QVERIFY(seen->isVisible()); // the dialog stays, to say so
    QVERIFY(!child<QPushButton>(seen, "importAll")->isEnabled());
    // Escape closes the dialog, and the page then drops it.
    QTest::keyClick(seen, Qt::Key_Escape);
    QTRY_VERIFY(!w.page->findChild<ImportDialog *>());
    QCOMPARE(f.stored("TRL090", 0, "DESCUL"), QStringLiteral("<no row>"));
}

void TstImportDialog::importCancelledStoresNothing()
{
    Fixture f;
    QByteArray bytes("Safra\n");
    // The lines are the years 2000 to 21999, one per line.
    for (int i = 0; i < 20000; ++i)
        bytes += QByteArray::number(2000 + i) + "\n";
    writeFile(f.folder.file("s.csv"), bytes);
    f.files->spreadsheet = f.folder.file("s.csv");
    Window w(f.open(), QStringLiteral("TabSheet3"));
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet_TRL100"), Qt::LeftButton);
    auto *dialog = child<ImportDialog>(w.page, "importDialog");
    // The preview check already judged all 20000 lines before any import starts.
    QCOMPARE(dialog->lastRun().lines, 20000);
    int calls = 0;
    // This connection is made after the preview finished, so both counted signals come from the
    // import run. Cancel falls on the second one.
    connect(dialog, &ImportDialog::progressed, this, [&] {
        if (++calls == 2)
            QTest::mouseClick(child<QPushButton>(dialog, "importCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(dialog, "importAll"), Qt::LeftButton);
    QVERIFY(calls >= 2);
    // No "gravada(s)" message means no storage was reported.
    QVERIFY(f.messages->informs.isEmpty());
    QCOMPARE(f.stored("TRL100", 0, "CODSFR"), QStringLiteral("<no row>"));
    QVERIFY(w.page->findChild<ImportDialog *>()); // still open, checked again
    // After the cancelled import the dialog checks the file again, and importing all is enabled
    // anew.
    QVERIFY(child<QPushButton>(dialog, "importAll")->isEnabled());
}

void TstImportDialog::unreadableChoiceSaidAndNoDialog()
{
    Fixture f;
    QDir(f.folder.path()).mkdir(QStringLiteral("planilhas"));
    // The chooser returns a folder, which the reader refuses.
    f.files->spreadsheet = f.folder.file("planilhas");
    Window w(f.open(), QStringLiteral("TabSheet6"));
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet"), Qt::LeftButton);
    // The refusal is said as an error with the path in native separators, and no dialog opens.
    QCOMPARE(f.messages->errors, QStringList{"\"" + QDir::toNativeSeparators(f.folder.file("planilhas"))
                                             + "\" é uma pasta, não uma planilha. Escolha o arquivo CSV. Nada foi importado."});
    QVERIFY(!w.page->findChild<ImportDialog *>());
    // Cancelled in the chooser: nothing at all.
    f.files->spreadsheet.clear();
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet"), Qt::LeftButton);
    QCOMPARE(f.messages->errors.size(), 1);
    QVERIFY(!w.page->findChild<ImportDialog *>());
}

void TstImportDialog::cropsFromTheSettingsPage()
{
    Fixture f;
    // The single-byte "\xE3" makes the file Windows-1252. With one column, the separator is still
    // reported as a semicolon.
    writeFile(f.folder.file("culturas.csv"), "Cultura\r\nSoja\r\nMilho\r\nFeij\xE3o\r\n");
    f.files->spreadsheet = f.folder.file("culturas.csv");
    Window w(f.open(), QStringLiteral("TabSheet3"));
    QTest::mouseClick(child<QPushButton>(w.page, "importSpreadsheet_TRL090"), Qt::LeftButton);
    auto *dialog = child<ImportDialog>(w.page, "importDialog");
    QCOMPARE(child<QLabel>(dialog, "importFormat")->text(),
             QStringLiteral("Separador: ponto e vírgula (;). Codificação: Windows-1252."));
    QTest::mouseClick(child<QPushButton>(dialog, "importAll"), Qt::LeftButton);
    // The header "Cultura" is not stored, so three lines remain.
    QCOMPARE(f.messages->informs, QStringList{"3 linha(s) gravada(s) em Culturas."});
    QCOMPARE(f.stored("TRL090", 2, "DESCUL"), QStringLiteral("Feijão"));
    // The table the page lists already has the three rows.
    QCOMPARE(f.db->table(QStringLiteral("TRL090")).rowCount(), 3); // the list shows them
}

QTEST_MAIN(TstImportDialog)
#include "tst_importdialog.moc"
