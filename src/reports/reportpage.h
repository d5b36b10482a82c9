#pragma once
#include <QWidget>

namespace store { class Store; }

namespace terral {

// The report page, TabSheet13 of the main window's page set.
class ReportPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPage(store::Store &store, QWidget *parent = nullptr);
    // Entry from the main menu (Image11Click), after the page is shown.
    void enter();

signals:
    void backRequested(); // the back tile Image35

private:
    store::Store &m_store;
};

} // namespace terral
