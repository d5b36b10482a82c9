/*
 * Builds the login dialog in code and closes it on any of three signs that entry is done: a click
 * on the Confirmar panel or its label, Enter in the password edit, or the password edit losing
 * focus. Nothing is checked here; the caller shows the dialog through showModal and reads userText
 * and passwordText once it returns. Each time the dialog is shown, showEvent clears m_activated,
 * and the first activation after that puts focus in the user edit.
 */
#include "usenhausu.h"
#include "services.h"
#include "tiles.h"
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace terral {

namespace {
// Text colour shared by the title, the captions and the memo.
const QColor navy(0, 0, 128);

// Each caption takes its font size and colour, then adjustSize fits it to its text, so only its
// top-left corner is given.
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

// The hints allow a title, system menu and close button but no resize or maximize, matching the
// fixed size set below.
TForm_Senha::TForm_Senha(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form_Senha"));
    setWindowTitle(QStringLiteral("Senha de Usuário"));
    setFixedSize(454, 246);
    setFont(tahoma(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Label18 = caption(this, "Label18", QString::fromUtf8(applicationTitle), {8, 8}, 19, navy);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 53, 150, 182);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // Tab leaves the memo instead of being typed into it, so the tab order below reaches the user
    // edit.
    Memo1->setTabChangesFocus(true);
    // The thirteen short lines fit the memo as they are: no scroll bars to narrow it.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDocumentMargin(2);
    Memo1->setFont(tahoma(11));
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, navy);
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    // Thirteen lines, the eighth empty, joined by line breaks into one text.
    Memo1->setPlainText(QStringList{QStringLiteral("A senha de usuário é a "),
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

    Label23 = caption(this, "Label23", QStringLiteral("Passo 1 - Digite o usuário e senha"), {180, 53}, 13, navy);
    Label1 = caption(this, "Label1", QStringLiteral("Usuário"), {180, 86}, 13, navy);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(233, 84, 152, 21);

    Label2 = caption(this, "Label2", QStringLiteral("Senha"), {185, 112}, 13, navy);

    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setGeometry(233, 111, 152, 21);
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->installEventFilter(this);
    // The password edit shows "*" for every character, as the user expects from this dialog.
    MaskEdit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Enter in the password edit closes the dialog, as the Confirmar click does.
    connect(MaskEdit1, &QLineEdit::returnPressed, this, &TForm_Senha::Panel2Click);

    Panel2 = new ClickPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(264, 199, 182, 36);
    Panel2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel2->setLineWidth(1);
    // The panel takes no focus, so a click on it does not move focus; the close comes from the
    // clicked signals.
    Panel2->setFocusPolicy(Qt::NoFocus);
    Panel2->setCursor(Qt::PointingHandCursor);
    Panel2->setAutoFillBackground(true);
    Panel2->setPalette(pal);
    auto *label3 = new ClickLabel(QStringLiteral("Confirmar"), Panel2);
    Label3 = label3;
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(tahoma(13));
    QPalette black = Label3->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label3->setPalette(black);
    Label3->setAlignment(Qt::AlignCenter);
    // The label fills the panel inside its 1-pixel frame, so most clicks land on the label; both
    // signals are wired so a click anywhere in the panel closes.
    Label3->setGeometry(Panel2->contentsRect());
    connect(Panel2, &ClickPanel::clicked, this, &TForm_Senha::Panel2Click);
    connect(label3, &ClickLabel::clicked, this, &TForm_Senha::Panel2Click);

    // Memo, then user, then password: a Tab out of the password edit is a focus loss and closes
    // the dialog.
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, MaskEdit1);
}

// The result of exec is dropped: however the dialog closed, the caller goes on to read the texts.
void TForm_Senha::showModal() { exec(); }

QString TForm_Senha::userText() const { return Edit1->text(); }

QString TForm_Senha::passwordText() const { return MaskEdit1->text(); }

void TForm_Senha::FormActivate() { Edit1->setFocus(Qt::OtherFocusReason); }

void TForm_Senha::MaskEdit1Exit() { close(); }

void TForm_Senha::Panel2Click() { close(); }

void TForm_Senha::showEvent(QShowEvent *event)
{
    // Cleared on each showing, so every showing gets one move of focus to the user edit.
    m_activated = false;
    QDialog::showEvent(event);
}

bool TForm_Senha::event(QEvent *event)
{
    // The base class handles the event first, so focus moves only after activation has run its
    // course.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        FormActivate();
    }
    return handled;
}

bool TForm_Senha::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the dialog is visible: focus lost while it is hidden does not call close.
    if (watched == MaskEdit1 && event->type() == QEvent::FocusOut && isVisible()) {
        // Switching to another program or opening the edit's context menu is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tab, Shift+Tab or a click in another control all count as leaving, so going back to fix
        // the user after typing the password closes the dialog.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            MaskEdit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace terral
