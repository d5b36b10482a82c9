#pragma once
#include "ui/page.h"
#include <QList>
#include <QWidget>

namespace store { class Store; }

namespace terral {

// A record page of the main window's page set (TabSheet2 … TabSheet11).
class RecordPage : public QWidget, public Page
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Entry from the main menu, after the page is shown: each date picker whose column is
    // empty in the current record is set to today. Pages without dates do nothing.
    void enterFromMenu() override {}
    // The page's back tile, as its description names it.
    QAbstractButton *backTile() const override;

signals:
    void backRequested();                          // a back tile: Image12Click
    void searchRequested(const QString &context);  // a search tile: Image16Click, Image17Click …
};

// The ten record pages, TabSheet2 to TabSheet11, in page order, parented to `parent`.
QList<RecordPage *> createRecordPages(store::Store &store, QWidget *parent);

} // namespace terral
