#pragma once
#include "documents/reportfilters.h"
#include "core/error.h"
#include "economics/seasoncopy.h"
#include "economics/seasoneconomics.h"
#include "store/database.h"
#include "ui/page.h"
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class QAbstractTableModel;
class QTabWidget;
class QPushButton;
class QThread;

namespace store { class Store; class Database; }

namespace terral {

class BackgroundWork;

// Asks for the season to copy and the season to write, shows what will be copied, and why it
// cannot be when it cannot; copies on OK. Also takes back the copy that made the target season.
class SeasonCopyDialog : public QDialog
{
    Q_OBJECT
public:
    // `proposed` is the page's season filter: chosen as source when it names one season.
    SeasonCopyDialog(store::Store &store, const QString &proposed, const QString &plot, const QString &crop,
                     QWidget *parent);
    // Copies on a connection and a thread of its own, under a progress dialog whose Cancelar
    // leaves the farm as it was.
    void accept() override;
    // Takes the copy back the same way, asked first; Cancelar leaves every row where it was.
    void undoCopy();
    // A copy or its undo is running.
    bool isCopying() const;

signals:
    void copied(const QString &target);
    void undone(const QString &target);

private:
    void updatePreview();
    seasoncopy::Request request() const;
    store::Store &m_store;
    QString m_plot, m_crop;
    QComboBox *m_source;
    QLineEdit *m_target;
    QSpinBox *m_years;
    QCheckBox *m_withCancelled;
    QLabel *m_preview;
    QLabel *m_reason;
    QPushButton *m_ok;
    QPushButton *m_undo;
    BackgroundWork *m_copyWork;
};

// "Economia da Safra": what each planting, crop and season costs and earns, with charts.
class EconomicsPage : public QWidget, public Page
{
    Q_OBJECT
public:
    explicit EconomicsPage(store::Store &store, QWidget *parent = nullptr);
    ~EconomicsPage() override;
    // Entry from the main menu: the filter lists refilled and emptied, the figures recomputed.
    // The page is usable at once; the figures follow when computed.
    void enter();
    void enterFromMenu() override { enter(); }
    QAbstractButton *backTile() const override;
    // Whether figures for the current filters are still being computed.
    bool isComputing() const;
    // Waits for them and shows them (the documents are written from the figures shown).
    void waitForFigures();
    ReportFilters filters() const;
    const std::vector<economics::Line> &lines() const { return m_lines; }
    // Whether a document or a season copy is being written.
    bool isWriting() const;

public slots:
    void refresh();
    void writeCsv();
    void writeHtml();
    void writePdf();
    void copySeason();

signals:
    void backRequested();

private slots:
    void takeFigures();

private:
    // What the worker hands over; behind a lock so the handover is plain to the thread checker.
    struct Computed {
        std::vector<economics::Line> lines;
        std::optional<terral::Error> error;
    };
    void fillTable();
    void fillCharts();
    void startComputing();
    void showFigures(std::vector<economics::Line> lines, const std::optional<terral::Error> &error);
    // Writes a document off the window's thread from the figures shown, then opens it.
    using DocumentJob = std::function<void(const std::vector<economics::Line> &, const ReportFilters &,
                                           const store::Location &database, const std::function<bool()> &carryOn)>;
    void writeDocument(const char *fileName, DocumentJob job);
    BackgroundWork *m_documentWork;
    store::Store &m_store;
    QComboBox *m_season;
    QComboBox *m_plot;
    QComboBox *m_crop;
    QTableView *m_table;
    QAbstractTableModel *m_figures;
    QTabWidget *m_charts;
    std::vector<economics::Line> m_lines;
    bool m_entering = false;
    QLabel *m_status;
    // Figures are computed on a connection of their own, off the window's thread: on a large farm
    // they take a second or more. One computation at a time; filters changed meanwhile are
    // computed next.
    QThread *m_worker = nullptr;
    std::unique_ptr<store::Database> m_figuresDatabase; // used by the worker only
    bool m_recomputeAfter = false;
    std::mutex m_computedLock;
    Computed m_computed;
};

} // namespace terral
