#pragma once
#include <QWidget>

namespace store { class Store; }

namespace terral {

// The search page, TabSheet12 of the main window's page set.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPage(store::Store &store, QWidget *parent = nullptr);
    // A search tile: sets the search context and prepares the page (ArrumaPesquisa).
    void enter(const QString &context);
    QString context() const { return m_context; } // ContextoPesquisa

signals:
    // A pick or the back tile: the main window hides every page and shows this one,
    // without the page-entry date defaults.
    void showPage(const QString &tabSheetName);

private:
    store::Store &m_store;
    QString m_context;
};

} // namespace terral
