#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace terral {

class ClickPanel;

// The login dialog (Form_Senha): asks once, at start, for the system user and its password.
class TForm_Senha : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_Senha(QWidget *parent = nullptr);

    // Shows the dialog modally and returns once it is closed, by whatever means.
    virtual void showModal();

    QString userText() const;     // Edit1
    QString passwordText() const; // MaskEdit1

public slots:
    void FormActivate();
    void MaskEdit1Exit();
    void Panel2Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *Label18;
    QPlainTextEdit *Memo1;
    QLabel *Label23;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *MaskEdit1;
    ClickPanel *Panel2;
    QLabel *Label3;
    bool m_activated = false;
};

} // namespace terral
