#pragma once
#include "core/outputdocument.h"
#include "reports/filterlists.h"
#include "reports/reportframe.h"
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace store { class Store; }

namespace terral {

class Tile;

// The report page, TabSheet13 of the main window's page set.
class ReportPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPage(store::Store &store, QWidget *parent = nullptr);
    // Entry from the main menu (Image11Click), after the page is shown.
    void enter();

public slots:
    // A pick in the report list or a filter list: the description and indicators of the current kind.
    void showKindDescription(); // ComboBox_RelClick
    // "Gerar Relatório": writes and opens REL_HTML.HTML for the current kind and filters.
    void generateWebReport(); // Panel29Click
    // "Gerar PDF": the same report and filters as REL_RELATORIO.PDF, A4 pages for printing.
    void generatePdf();

signals:
    void backRequested(); // the back tile Image35

private:
    // Shows the items of a filter list, with no item chosen and no text.
    void showFilterItems(QComboBox *list, FilterList which);
    ReportFilters filters() const;
    void generate(void (*write)(store::Store &, const QString &, const ReportFilters &, OpenDocument));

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
};

} // namespace terral
