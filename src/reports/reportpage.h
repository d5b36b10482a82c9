#pragma once
#include "core/error.h"
#include "core/outputdocument.h"
#include "documents/filterlists.h"
#include "reports/reportframe.h"
#include "ui/page.h"
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace store { class Store; }

namespace terral {

class Tile;
class BackgroundWork;

// The report page, TabSheet13 of the main window's page set.
class ReportPage : public QWidget, public Page
{
    Q_OBJECT
public:
    explicit ReportPage(store::Store &store, QWidget *parent = nullptr);
    // Stops a PDF on its way and waits for its thread.
    ~ReportPage() override;
    // Entry from the main menu (Image11Click), after the page is shown.
    void enter();
    void enterFromMenu() override { enter(); }
    QAbstractButton *backTile() const override;

public slots:
    // A pick in the report list or a filter list: the description and indicators of the current kind.
    void showKindDescription(); // ComboBox_RelClick
    // "Gerar Relatório": writes and opens REL_HTML.HTML for the current kind and filters.
    void generateWebReport(); // Panel29Click
    // "Gerar PDF": the same report and filters as REL_RELATORIO.PDF, A4 pages for printing. Laid
    // out on a thread and a connection of its own, under a progress dialog whose "Cancelar" stops
    // it between pages; the document opens when it is done.
    void generatePdf();

public:
    bool isGeneratingPdf() const;

signals:
    void backRequested(); // the back tile Image35

private:
    // Shows the items of a filter list, with no item chosen and no text.
    void showFilterItems(QComboBox *list, FilterList which);
    ReportFilters filters() const;
    void emptyFilters();
    void enableDocumentTiles(bool enabled);

    store::Store &m_store;
    QComboBox *m_kind;
    QComboBox *m_season;
    QComboBox *m_plot;
    QComboBox *m_crop;
    QLineEdit *m_supplier;
    QLabel *m_indicators[4];
    QPlainTextEdit *m_description;
    Tile *m_generate; // Panel29
    Tile *m_generatePdf;
    Tile *m_back; // Panel28

    // A report's PDF can be tens of thousands of pages: it is made off the window's thread.
    BackgroundWork *m_pdfWork;
};

} // namespace terral
