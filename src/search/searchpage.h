#pragma once
#include "core/outputdocument.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "ui/page.h"
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;
class QTableView;

namespace store { class Store; }

namespace terral {

struct SearchContext;
class ResultModel;
class BackgroundWork;

// The search page, TabSheet12 of the main window's page set.
class SearchPage : public QWidget, public Page
{
    Q_OBJECT
public:
    explicit SearchPage(store::Store &store, QWidget *parent = nullptr);
    // A search tile: sets the search context and prepares the page.
    void enter(const QString &context);
    QAbstractButton *backTile() const override;
    QString context() const { return m_context; } // ContextoPesquisa
    // An export is being written off the window's thread.
    bool isExporting() const;

public slots:
    void prepareForContext(); // ArrumaPesquisa
    void runSearch();         // Image31Click
    void exportSpreadsheet(); // Image32Click
    void exportWebListing();  // Image34Click
    // Back to the record page of the context, which is then cleared.
    void returnToRecordPage(); // Image33Click
    void pickCurrentRow();     // DBGrid_PESDblClick

signals:
    // A pick or the back tile: the main window hides every page and shows this one,
    // without the page-entry date defaults.
    void showPage(const QString &tabSheetName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const SearchContext *currentContext() const;
    void applyGrid(const SearchContext &context, bool afterSearch);
    void syncGridToResult();
    void deleteCurrentRow();
    // Writes the current context's export off the window's thread and hands the file to the desktop.
    // `checkAlways`: the rows are checked against the search whatever the window's connection saw.
    void exportDocument(ResultExport::Kind kind, bool checkAlways = false);

    store::Store &m_store;
    QString m_context;
    ResultModel *m_model = nullptr;
    QLineEdit *m_filter = nullptr;
    QComboBox *m_choice = nullptr;
    QTableView *m_grid = nullptr;
    BackgroundWork *m_exportWork = nullptr;
    bool m_removingRow = false;
    std::optional<ResultOrigin> m_origin; // of the result the grid shows
};

} // namespace terral
