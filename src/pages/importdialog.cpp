/*
 * Runs a spreadsheet import into one table as a dialog on the window's thread. The constructor
 * builds a TableImport over the file, lays out the widgets, fills the heading-to-column matching
 * and leaves both import buttons off. A call to check() judges every line in Check mode, fills the
 * preview and enables only the buttons the verdict allows. Changing a combo goes through
 * matchingChanged to the import and back to check(). runImport needs a finished check, and both
 * passes report through progress(), which pumps events so Cancelar, routed through reject(), can
 * set m_cancel and stop the pass.
 */
#include "pages/importdialog.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/services.h"
#include "store/store.h"
#include "store/tablecursor.h"
#include "ui/errorview.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace terral {

ImportDialog::ImportDialog(store::Store &store, const QString &table, const QString &path, QWidget *parent)
    : QDialog(parent), m_store(store), m_table(table)
{
    // An unknown table name is refused before the file is touched; the Error leaves the
    // constructor, so no dialog is built.
    const store::Table *t = store::schema::table(table);
    if (!t)
        throw Error(messages::tableFieldNotFound(table, QString()));
    // Any Error raised while the import is built also leaves the constructor. The import must
    // exist before the widgets below, which take its format text, headings and matching.
    m_import = std::make_unique<store::TableImport>(store.database(), *t, path);

    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("Importar planilha - %1").arg(store::importnames::title(table)));
    resize(820, 560);
    auto *root = new QVBoxLayout(this);

    auto *file = new QLabel(QDir::toNativeSeparators(path), this);
    file->setObjectName(QStringLiteral("importFile"));
    root->addWidget(file);
    m_format = new QLabel(m_import->formatText(), this);
    m_format->setObjectName(QStringLiteral("importFormat"));
    root->addWidget(m_format);

    root->addWidget(new QLabel(QStringLiteral("Colunas do arquivo e os campos que preenchem:"), this));
    m_matching = new QTableWidget(this);
    m_matching->setObjectName(QStringLiteral("importMatching"));
    m_matching->setColumnCount(2);
    m_matching->setHorizontalHeaderLabels({QStringLiteral("Coluna do arquivo"), QStringLiteral("Campo")});
    m_matching->horizontalHeader()->setStretchLastSection(true);
    m_matching->verticalHeader()->hide();
    m_matching->setMaximumHeight(150);
    root->addWidget(m_matching);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("importProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    root->addWidget(m_problem);

    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("importPreview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->hide();
    // Preview columns are "Linha", one per table column in schema order, then the verdict.
    // addPreviewLine writes column c at c+1 and the verdict at columns.size()+1, so the count here
    // must match; a table of 3 columns gives 5 preview columns.
    QStringList headings{QStringLiteral("Linha")};
    for (size_t c = 0; c < t->columns.size(); ++c)
        headings << columnLabel(int(c));
    headings << QStringLiteral("Situação da linha");
    m_preview->setColumnCount(int(headings.size()));
    m_preview->setHorizontalHeaderLabels(headings);
    root->addWidget(m_preview, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    m_summary->setWordWrap(true);
    root->addWidget(m_summary);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    // The bar counts thousandths, the unit progress() computes.
    m_progress->setRange(0, 1000);
    m_progress->setVisible(false);
    root->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_importAll = new QPushButton(QStringLiteral("Importar"), this);
    m_importAll->setObjectName(QStringLiteral("importAll"));
    m_importValid = new QPushButton(QStringLiteral("Importar só as linhas válidas"), this);
    m_importValid->setObjectName(QStringLiteral("importValid"));
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelButton->setObjectName(QStringLiteral("importCancel"));
    // With autoDefault off, Enter pressed in a combo starts no import and does not cancel.
    for (QPushButton *b : {m_importAll, m_importValid, m_cancelButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(m_importAll, &QPushButton::clicked, this, [this] { runImport(store::TableImport::Mode::AllOrNothing); });
    connect(m_importValid, &QPushButton::clicked, this, [this] { runImport(store::TableImport::Mode::ValidOnly); });
    connect(m_cancelButton, &QPushButton::clicked, this, &ImportDialog::reject);

    showMatching();
    // The buttons stay off until check() has judged the file; runImport also refuses to run before
    // that.
    m_importAll->setEnabled(false);
    m_importValid->setEnabled(false);
}

ImportDialog::~ImportDialog() = default;

QString ImportDialog::columnLabel(int column) const
{
    // The first of the import names listed for the column is the one shown.
    const store::Table &t = m_import->table();
    return store::importnames::columnNames(m_table, QLatin1String(t.columns[size_t(column)].name)).constFirst();
}

void ImportDialog::showMatching()
{
    // One row per file heading: the heading, read-only, and a combo whose item data is -1 for
    // leaving it out or the table column's index. Required columns get " *".
    const QStringList &headings = m_import->headings();
    m_matching->setRowCount(int(headings.size()));
    for (int h = 0; h < headings.size(); ++h) {
        auto *name = new QTableWidgetItem(headings[h]);
        name->setFlags(Qt::ItemIsEnabled);
        m_matching->setItem(h, 0, name);
        auto *choice = new QComboBox(m_matching);
        choice->setObjectName(QStringLiteral("importColumn%1").arg(h));
        choice->addItem(QStringLiteral("(não importar)"), -1);
        for (size_t c = 0; c < m_import->table().columns.size(); ++c)
            choice->addItem(columnLabel(int(c)) + (m_import->isRequired(int(c)) ? QStringLiteral(" *") : QString()),
                            int(c));
        // The combo starts on the column the import already matched to this heading.
        choice->setCurrentIndex(choice->findData(m_import->matching().value(h)));
        connect(choice, &QComboBox::currentIndexChanged, this, &ImportDialog::matchingChanged);
        m_matching->setCellWidget(h, 1, choice);
    }
    m_matching->resizeColumnToContents(0);
}

void ImportDialog::matchingChanged()
{
    // Every combo is read, not only the changed one, so the import always receives a whole
    // matching with one entry per heading.
    QList<int> matching;
    for (int h = 0; h < m_matching->rowCount(); ++h)
        matching << static_cast<QComboBox *>(m_matching->cellWidget(h, 1))->currentData().toInt();
    m_import->setMatching(matching);
    // A column taken twice keeps its first heading: the combos show what holds.
    for (int h = 0; h < m_matching->rowCount(); ++h) {
        auto *choice = static_cast<QComboBox *>(m_matching->cellWidget(h, 1));
        // Blocking signals keeps these corrections from calling matchingChanged again.
        const QSignalBlocker quiet(choice);
        choice->setCurrentIndex(choice->findData(m_import->matching().value(h)));
    }
    // No check starts while a pass runs; the matching table is disabled then anyway.
    if (!m_running)
        check();
}

void ImportDialog::setRunning(bool running)
{
    // m_cancel is cleared both when a pass starts and when it ends, so a Cancelar from an earlier
    // pass cannot stop the next. Ending a pass does not re-enable the import buttons; check()
    // decides that.
    m_running = running;
    m_cancel = false;
    m_progress->setVisible(running);
    m_progress->setValue(0);
    m_matching->setEnabled(!running);
    if (running) {
        m_importAll->setEnabled(false);
        m_importValid->setEnabled(false);
    }
}

bool ImportDialog::progress(qint64 done, qint64 total)
{
    // Example: 250 done of 1000 gives 250. An empty total counts as finished, 1000.
    const int thousandths = total > 0 ? int(done * 1000 / total) : 1000;
    m_progress->setValue(thousandths);
    emit progressed(thousandths);
    // The window answers, Cancelar included, while the file is read.
    QApplication::processEvents();
    // False asks the running import to stop.
    return !m_cancel;
}

void ImportDialog::addPreviewLine(const store::ImportLine &line)
{
    const int row = m_preview->rowCount();
    if (row >= listedLines || (row >= firstLines && !line.refused() && line.warnings.isEmpty()))
        return;
    m_preview->insertRow(row);
    m_preview->setItem(row, 0, new QTableWidgetItem(QString::number(line.line)));
    const store::Table &t = m_import->table();
    for (size_t c = 0; c < t.columns.size(); ++c)
        m_preview->setItem(row, int(c) + 1,
                           new QTableWidgetItem(store::valuetext::format(t.columns[c].kind, line.values[c])));
    // A refusal outranks warnings in the verdict column; only refused lines are drawn in red.
    const QString verdict = line.refused()            ? line.refusals.join(QStringLiteral("; "))
                            : !line.warnings.isEmpty() ? line.warnings.join(QStringLiteral("; "))
                                                       : messages::importLineFine();
    auto *item = new QTableWidgetItem(verdict);
    if (line.refused())
        item->setForeground(QColor(0xb0, 0, 0));
    m_preview->setItem(row, int(t.columns.size()) + 1, item);
}

void ImportDialog::check()
{
    // The preview and the checked flag are cleared first, so a check that fails or is cancelled
    // leaves runImport idle.
    m_preview->setRowCount(0);
    m_checked = false;
    const QString problem = m_import->matchingProblem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_summary->clear();
    // With a matching problem shown, no line is judged and nothing can be imported.
    if (!problem.isEmpty()) {
        m_importAll->setEnabled(false);
        m_importValid->setEnabled(false);
        return;
    }
    // setRunning(true) turns both import buttons off; on error or cancel they stay off.
    setRunning(true);
    try {
        m_last = m_import->run(
            store::TableImport::Mode::Check, [this](const store::ImportLine &line) { addPreviewLine(line); },
            [this](qint64 done, qint64 total) { return progress(done, total); });
    } catch (const Error &e) {
        setRunning(false);
        // The message stays in the summary after the error box closes.
        m_summary->setText(e.message());
        showError(e, this);
        return;
    }
    setRunning(false);
    m_preview->resizeColumnsToContents();
    if (m_last.cancelled) {
        m_summary->setText(messages::importCancelled());
        return;
    }
    m_checked = true;
    // Example: 10 lines with 2 refused leave 8 fine, so Importar stays off and the valid-only
    // button goes on.
    const int fine = m_last.lines - m_last.refused;
    m_summary->setText(messages::importChecked(m_last.lines, fine, m_last.refused, m_last.warned));
    m_importAll->setEnabled(m_last.refused == 0 && m_last.lines > 0);
    m_importValid->setEnabled(fine > 0);
}

void ImportDialog::runImport(store::TableImport::Mode mode)
{
    // Ignored during a pass or before a completed check.
    if (m_running || !m_checked)
        return;
    setRunning(true);
    store::ImportSummary done;
    try {
        // No line callback: the preview stays as the check left it.
        done = m_import->run(mode, {}, [this](qint64 d, qint64 total) { return progress(d, total); });
    } catch (const Error &e) {
        setRunning(false);
        showError(e, this);
        // After a failed or cancelled import, check() runs again so preview, summary and buttons
        // match the file once more.
        check();
        return;
    }
    setRunning(false);
    if (done.cancelled) {
        m_summary->setText(messages::importCancelled());
        check();
        return;
    }
    m_last = done;
    // The page and every list over the table show the new rows.
    guarded([&] { m_store.table(m_table).refresh(); }, this);
    // Example: 0 stored with 5 refused gives the nothing-stored text; 0 stored with 0 refused
    // still takes the stored text.
    QString text = done.stored > 0 || done.refused == 0 ? messages::importStored(done.stored, store::importnames::title(m_table))
                                                        : messages::importNothingStored(done.refused);
    // When the import wrote the refused lines to a file, its path is added.
    if (!done.refusedFile.isEmpty())
        text += QLatin1Char(' ') + messages::importRefusedSaved(done.refused, QDir::toNativeSeparators(done.refusedFile));
    services().messages->inform(text);
    // The dialog closes once something was stored or nothing was refused; otherwise it stays and
    // re-checks.
    if (done.stored > 0 || done.refused == 0)
        accept();
    else
        check();
}

void ImportDialog::reject()
{
    // A pass is stopped, with nothing stored; the dialog stays to say so.
    if (m_running) {
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

} // namespace terral
