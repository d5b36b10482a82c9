#pragma once
#include <QList>
#include <QWidget>

namespace store { class Store; }

namespace terral {

class RecordPage;
class ReportPage;
class EconomicsPage;
class SearchPage;
class TForm_Senha;

// The main window (Form_TERRAL): the page set of which exactly one page is visible,
// the main menu and the navigation between pages.
class TForm_TERRAL : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *manualFile = "TERRAL - Manual do Sistema.pdf";
    static constexpr const char *webAddress = "https://www.terral.agr.br";

    explicit TForm_TERRAL(store::Store &store, QWidget *parent = nullptr);
    ~TForm_TERRAL() override;

    // The login dialog, created hidden at start-up; FormShow makes one of its own when none is given.
    void setLoginDialog(TForm_Senha *dialog);
    TForm_Senha *loginDialog() const { return m_senha; }

    // TabSheet1 … TabSheet13.
    QWidget *page(int number) const { return m_pages.value(number - 1); }
    const QList<QWidget *> &pages() const { return m_pages; }
    SearchPage *searchPage() const { return m_search; }
    ReportPage *reportPage() const { return m_report; }

public slots:
    void Limpatelas();
    // Runs once, when the window is first shown: the main menu, then the login check.
    void FormShow();

    void I_EmpClick();
    void Image3Click();
    void Image1Click();
    void Image2Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void Image11Click();
    void economicsTileClick(); // "Economia da Safra"
    void Image4Click();
    void Label77Click();
    void Image12Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu(QWidget *menu);
    void showOnly(QWidget *page);
    void showPageNamed(const QString &name);
    void enterRecordPage(int number);
    void openSearch(const QString &context);
    bool loginPassed();

    store::Store &m_store;
    QWidget *PageControl1 = nullptr;
    QList<QWidget *> m_pages;
    QList<RecordPage *> m_recordPages;
    SearchPage *m_search = nullptr;
    ReportPage *m_report = nullptr;
    EconomicsPage *m_economics = nullptr;
    TForm_Senha *m_senha = nullptr;
    bool m_showQueued = false;
    bool m_formShown = false;
    bool m_loginFailed = false;
};

} // namespace terral
