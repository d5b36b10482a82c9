#pragma once
#include "store/tableimport.h"
#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace store {
class Store;
}

namespace terral {

// "Importar planilha…": a CSV file read into one table. Shows how the file was saved, the matching
// of its headings to the table's columns (the person may change it or leave a column out), the
// first lines as they would be stored with every line's verdict, and then one decision: every
// line, or only the valid ones. Runs on the window's thread with a progress bar; Cancelar stops a
// pass with nothing stored.
class ImportDialog : public QDialog
{
    Q_OBJECT
public:
    // How many lines the preview lists: the first ones, then those with a refusal or a warning.
    static constexpr int firstLines = 100;
    static constexpr int listedLines = 1000;

    // Throws terral::Error when the file cannot be read as a spreadsheet.
    ImportDialog(store::Store &store, const QString &table, const QString &path, QWidget *parent = nullptr);
    ~ImportDialog() override;

    // Judges every line with the matching shown, storing nothing.
    void check();
    const store::ImportSummary &lastRun() const { return m_last; }

signals:
    // While a pass runs, in thousandths of the file.
    void progressed(int done);

protected:
    void reject() override;

private:
    void runImport(store::TableImport::Mode mode);
    bool progress(qint64 done, qint64 total);
    void showMatching();
    void matchingChanged();
    void addPreviewLine(const store::ImportLine &line);
    void setRunning(bool running);
    QString columnLabel(int column) const;

    store::Store &m_store;
    QString m_table;
    std::unique_ptr<store::TableImport> m_import;
    store::ImportSummary m_last;
    bool m_running = false;
    bool m_cancel = false;
    bool m_checked = false;

    QLabel *m_format = nullptr;
    QTableWidget *m_matching = nullptr;
    QLabel *m_problem = nullptr;
    QTableWidget *m_preview = nullptr;
    QLabel *m_summary = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_importAll = nullptr;
    QPushButton *m_importValid = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace terral
