/*
 * Builds a fixed-size, white login dialog whose widgets are placed by absolute geometry: a title,
 * a read-only explanatory memo, user and password edits, and a framed "Confirmar" panel that can
 * be clicked. showModal runs the dialog modally, and callers read userText and passwordText once
 * it closes, as FarmShell::openStore does. Clicking Confirmar, pressing Return in the password
 * edit and leaving the password edit all simply close the dialog. The user edit takes focus on the
 * first window activation after each showing.
 */
#include "app/logindialog.h"
#include "core/services.h"
#include "ui/look.h"
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace terral {

namespace {
// Text colour shared by the captions and the memo.
const QColor navy(0, 0, 128);

// Makes a label at a fixed point with the given pixel size and colour. adjustSize sizes it to its
// text, since no layout manages it.
QLabel *caption(QWidget *parent, const char *name, const QString &text, QPoint at, int pixels, const QColor &color)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(tahoma(pixels));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->move(at);
    l->adjustSize();
    return l;
}
} // namespace

// CustomizeWindowHint with only these hints keeps the title bar, system menu and close button and
// leaves out minimize and maximize.
LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form_Senha"));
    setWindowTitle(QStringLiteral("Senha de Usuário"));
    // Fixed because every child sits at absolute coordinates inside 454×246.
    setFixedSize(454, 246);
    setFont(tahoma(11));
    // Without auto-fill, the white Window colour would not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_title = caption(this, "Label18", QString::fromUtf8(applicationTitle), {8, 8}, 19, navy);

    m_explanation = new QPlainTextEdit(this);
    m_explanation->setObjectName(QStringLiteral("Memo1"));
    m_explanation->setGeometry(8, 53, 150, 182);
    m_explanation->setFrameShape(QFrame::NoFrame);
    m_explanation->setReadOnly(true);
    // Tab moves on to the next widget instead of staying in the memo.
    m_explanation->setTabChangesFocus(true);
    // The thirteen short lines fit the memo as they are: no scroll bars to narrow it.
    m_explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_explanation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_explanation->document()->setDocumentMargin(2);
    m_explanation->setFont(tahoma(11));
    QPalette memoPal = m_explanation->palette();
    memoPal.setColor(QPalette::Text, navy);
    memoPal.setColor(QPalette::Base, Qt::white);
    m_explanation->setPalette(memoPal);
    // The empty QString joins in as a blank line between the two paragraphs.
    m_explanation->setPlainText(QStringList{QStringLiteral("A senha de usuário é a "),
                                           QStringLiteral("segurança que o sistema "),
                                           QStringLiteral("possui contra pessoas que "),
                                           QStringLiteral("não possuem permissão "),
                                           QStringLiteral("para acessar os controles "),
                                           QStringLiteral("de Visitantes de sua "),
                                           QStringLiteral("empresa."),
                                           QString(),
                                           QStringLiteral("Digite o nome do usuário e "),
                                           QStringLiteral("a senha que você "),
                                           QStringLiteral("cadastrou anteriormente no "),
                                           QStringLiteral("momento de cadastrar os "),
                                           QStringLiteral("dados de sua empresa.")}
                                   .join(QLatin1Char('\n')));

    m_step = caption(this, "Label23", QStringLiteral("Passo 1 - Digite o usuário e senha"), {180, 53}, 13, navy);
    m_userCaption = caption(this, "Label1", QStringLiteral("Usuário"), {180, 86}, 13, navy);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("Edit1"));
    m_user->setGeometry(233, 84, 152, 21);

    m_passwordCaption = caption(this, "Label2", QStringLiteral("Senha"), {185, 112}, 13, navy);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("MaskEdit1"));
    m_password->setGeometry(233, 111, 152, 21);
    m_password->setEchoMode(QLineEdit::Password);
    // The filter sees the password edit's focus-out events; see eventFilter.
    m_password->installEventFilter(this);
    // The password edit shows "*" for every character, as the user expects from this dialog.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Return in the password edit confirms, the same as clicking Confirmar.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::confirm);

    m_confirmPanel = new ClickPanel(this);
    m_confirmPanel->setObjectName(QStringLiteral("Panel2"));
    m_confirmPanel->setGeometry(264, 199, 182, 36);
    m_confirmPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_confirmPanel->setLineWidth(1);
    // The panel stays out of the Tab chain and is reached only by mouse.
    m_confirmPanel->setFocusPolicy(Qt::NoFocus);
    m_confirmPanel->setCursor(Qt::PointingHandCursor);
    m_confirmPanel->setAutoFillBackground(true);
    // Same white palette as the dialog.
    m_confirmPanel->setPalette(pal);
    auto *confirmCaption = new ClickLabel(QStringLiteral("Confirmar"), m_confirmPanel);
    m_confirmCaption = confirmCaption;
    m_confirmCaption->setObjectName(QStringLiteral("Label3"));
    m_confirmCaption->setFont(tahoma(13));
    QPalette black = m_confirmCaption->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_confirmCaption->setPalette(black);
    m_confirmCaption->setAlignment(Qt::AlignCenter);
    // The caption fills the area inside the 1-pixel frame, which is 180×34 of the panel's 182×36.
    m_confirmCaption->setGeometry(m_confirmPanel->contentsRect());
    // The caption covers almost all of the panel, so clicks on the label and on its border both
    // confirm.
    connect(m_confirmPanel, &ClickPanel::clicked, this, &LoginDialog::confirm);
    connect(confirmCaption, &ClickLabel::clicked, this, &LoginDialog::confirm);

    // Tab goes from the memo to the user edit and then to the password edit.
    setTabOrder(m_explanation, m_user);
    setTabOrder(m_user, m_password);
}

// Blocks until the dialog closes, and the dialog result is not kept.
void LoginDialog::showModal() { exec(); }

QString LoginDialog::userText() const { return m_user->text(); }

QString LoginDialog::passwordText() const { return m_password->text(); }

void LoginDialog::focusUserOnce() { m_user->setFocus(Qt::OtherFocusReason); }

void LoginDialog::leavePassword() { close(); }

// Only closes, with nothing checked; the caller reads both fields afterwards.
void LoginDialog::confirm() { close(); }

void LoginDialog::showEvent(QShowEvent *event)
{
    // Reset on each showing, so every showing moves focus to the user edit again.
    m_activated = false;
    QDialog::showEvent(event);
}

bool LoginDialog::event(QEvent *event)
{
    // The base class handles activation first, so the focus set below comes after its own focus
    // handling.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        focusUserOnce();
    }
    return handled;
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // isVisible keeps a focus-out during hiding or closing from calling close again.
    if (watched == m_password && event->type() == QEvent::FocusOut && isVisible()) {
        // Switching to another program or opening the edit's context menu is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leavePassword();
    }
    // The base result is returned, so the edit still receives its focus-out.
    return QDialog::eventFilter(watched, event);
}

} // namespace terral
