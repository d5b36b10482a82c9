#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace terral {

class ClickPanel;

// The login dialog (Form_Senha): asks once, at start, for the system user and its password.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    // Shows the dialog modally and returns once it is closed, by whatever means.
    virtual void showModal();

    QString userText() const;     // Edit1
    QString passwordText() const; // MaskEdit1

public slots:
    void focusUserOnce(); // FormActivate
    void leavePassword(); // MaskEdit1Exit
    void confirm();       // Panel2Click

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_title;               // Label18
    QPlainTextEdit *m_explanation; // Memo1
    QLabel *m_step;                // Label23
    QLabel *m_userCaption;         // Label1
    QLineEdit *m_user;             // Edit1
    QLabel *m_passwordCaption;     // Label2
    QLineEdit *m_password;         // MaskEdit1
    ClickPanel *m_confirmPanel;    // Panel2
    QLabel *m_confirmCaption;      // Label3
    bool m_activated = false;
};

} // namespace terral
