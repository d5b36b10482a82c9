#pragma once
#include "pages/pagedescription.h"
#include "pages/recordpage.h"
#include <QHash>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace store {
class Store;
class TableCursor;
} // namespace store

namespace terral {

class DatePair;
class Tile;

// A record page built from its description: heading, step captions, bound fields, grids, navigator,
// back and search tiles. Pages with operations of their own derive from it.
class DescribedPage : public RecordPage
{
    Q_OBJECT
public:
    DescribedPage(store::Store &store, const PageDescription &description, QWidget *parent = nullptr);

    const PageDescription &description() const { return m_description; }
    // The page's table; null for the settings page, whose grids have a table each.
    store::TableCursor *cursor() const { return m_cursor; }
    const QList<DatePair *> &datePairs() const { return m_datePairs; }
    // The focusable controls in tab order.
    const QList<QWidget *> &tabOrder() const { return m_tabOrder; }

    // Each date picker whose column is empty in the current record shows today.
    void enterFromMenu() override;
    // Every back tile's operation: back to the main menu, once what was typed here is saved.
    void goBack(); // Image12Click
    // The search tile: the search page for this page's search context.
    void openSearch();
    // "Importar planilha…": a spreadsheet chosen by the person read into `table`, the page's own or
    // one of its grids'.
    void importSpreadsheet(const QString &table);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Writes what is typed in the page's fields and cells into its record; false, with the
    // refusal shown, when a column refuses it.
    bool writeTypedTexts();
    // Saves the changed records of the page's own tables; false, with the refusal shown, when the
    // database refuses one.
    bool postChangedRecords();
    // What a back or search tile does first; false when the user stays on the page.
    bool leave();
    // The page's table and the tables of its grids.
    QList<store::TableCursor *> ownTables() const;
    // Before the page is left: a pending record that the database refused is posted again or
    // dropped, on the user's answer. False when the user stays on the page.
    bool settleRefusedRecords();
    // Beside the entry fields, for what a page shows besides them.
    QVBoxLayout *sideArea() const { return m_side; }
    store::Store &m_store;

private:
    QWidget *makeField(const FieldDescription &field);
    Tile *makeTile(const QString &name, const QString &picture, const QString &hint, int size);
    QPushButton *makeImportButton(const QString &table);
    void buildLayout();
    void focusFirstControl();
    void setTabOrderFromDescription();

    PageDescription m_description;
    store::TableCursor *m_cursor = nullptr;
    QList<DatePair *> m_datePairs;
    QList<QPair<const FieldDescription *, QWidget *>> m_fields;
    QList<QWidget *> m_grids;
    QWidget *m_navigator = nullptr;
    Tile *m_back = nullptr;
    Tile *m_search = nullptr;
    QPushButton *m_import = nullptr;                // the page's own table
    QHash<QWidget *, QPushButton *> m_gridImports;  // the settings page's lists
    QVBoxLayout *m_side = nullptr;
    QList<QWidget *> m_tabOrder;
};

} // namespace terral
