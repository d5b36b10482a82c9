/*
 * Provides the desktop versions of the service interfaces, which installDesktopServices places
 * into services(): a shell opener, message boxes and file choosers. MessageBoxes builds each box
 * with buildMessageBox, runs it modally over owner() and turns the clicked button's role into an
 * answer through messageBoxAnswer. ShellOpener resolves its target through desktopTarget. For a
 * local file it first asks xdg-mime whether any application is registered for the file's MIME
 * type, and opens the file only if one is.
 */
#include "app/desktopservices.h"
#include "core/services.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QUrl>

namespace terral {

namespace {

bool isWebAddress(const QString &target)
{
    return target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// The active modal widget comes first, so a box stacks over an open dialog. Otherwise the active
// window is used, which may be null and leaves the box without a parent.
QWidget *owner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

class ShellOpener : public DesktopOpener
{
public:
    bool open(const QString &target) override
    {
        const QString resolved = desktopTarget(target);
        if (isWebAddress(target))
            return QDesktopServices::openUrl(QUrl::fromUserInput(resolved));
        // xdg-open starts whatever it finds and does not tell when it finds nothing: ask first.
        if (!hasHandler(resolved))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(resolved));
    }

private:
    // Answers true, so the open is still tried, when xdg-mime is not on the PATH, does not finish
    // within 3000 ms or does not exit normally. Otherwise it is true only when xdg-mime printed a
    // default application.
    static bool hasHandler(const QString &path)
    {
        const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (query.isEmpty())
            return true; // nothing to ask: the shell's own answer decides
        QProcess process;
        process.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                              QMimeDatabase().mimeTypeForFile(path).name()});
        if (!process.waitForFinished(3000) || process.exitStatus() != QProcess::NormalExit)
            return true;
        return !process.readAllStandardOutput().trimmed().isEmpty();
    }
};

class MessageBoxes : public Messages
{
public:
    // exec blocks until the box closes, and the unique_ptr then deletes it.
    void error(const QString &text) override { buildMessageBox(MessageBoxKind::Error, text, {}, owner())->exec(); }

    void inform(const QString &text) override { buildMessageBox(MessageBoxKind::Inform, text, {}, owner())->exec(); }

    bool confirm(const QString &text, const QString &title) override
    {
        const auto box = buildMessageBox(MessageBoxKind::Confirm, text, title, owner());
        box->exec();
        // Only OK gives true. Cancelar, Esc and closing the box all give false.
        return messageBoxAnswer(*box) == Yes;
    }

    Answer ask(const QString &text) override
    {
        const auto box = buildMessageBox(MessageBoxKind::Ask, text, {}, owner());
        box->exec();
        return messageBoxAnswer(*box);
    }
};

class PictureDialog : public FileChooser
{
public:
    QString choosePicture(QWidget *parent, const QString &filter) override
    {
        // Qt's own dialog, so the chosen file can be previewed beside the list.
        QFileDialog dialog(parent, QStringLiteral("Abrir imagem"), QString(), filter);
        dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The preview label is owned by the dialog and goes with it when choosePicture returns.
        auto *preview = new QLabel(&dialog);
        preview->setFixedSize(200, 200);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        // The preview is placed only when the non-native dialog's layout is a grid. It goes in a
        // new column to the right, from row 1 down over rowCount - 1 rows. For example, in a
        // 4-row, 3-column grid it lands at row 1, column 3, spanning 3 rows.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
        // preview is the context object, so the connection ends when the label is destroyed.
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
            QImageReader reader(path);
            // Applies orientation metadata such as EXIF, so a rotated photo previews upright.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            // Folders and files that are not images give a null image, so the label shows text
            // instead.
            if (image.isNull()) {
                preview->setPixmap(QPixmap());
                preview->setText(QStringLiteral("(sem prévia)"));
                return;
            }
            preview->setPixmap(QPixmap::fromImage(
                image.scaled(preview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        });
        // An empty string means the person cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    QString chooseSpreadsheet(QWidget *parent) override
    {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Importar planilha"), QString(),
                                            QStringLiteral("Planilhas CSV (*.csv *.txt);;Todos os arquivos (*)"));
    }

    QString chooseFolder(QWidget *parent, const QString &caption, const QString &start) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    }

    QString chooseFile(QWidget *parent, const QString &caption, const QString &start, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    }
};

} // namespace

// Error, Inform and Ask use the application's title, while Confirm uses the caller's title. Error
// text also passes through errorBoxText. Confirm and Ask start with no buttons and get ones with
// explicit roles, which messageBoxAnswer maps back. The caller owns the box and shows it.
std::unique_ptr<QMessageBox> buildMessageBox(MessageBoxKind kind, const QString &text, const QString &title,
                                             QWidget *parent)
{
    const QString appTitle = QString::fromUtf8(applicationTitle);
    switch (kind) {
    case MessageBoxKind::Error:
        return std::make_unique<QMessageBox>(QMessageBox::Critical, appTitle, errorBoxText(text), QMessageBox::Ok,
                                             parent);
    case MessageBoxKind::Inform:
        return std::make_unique<QMessageBox>(QMessageBox::NoIcon, appTitle, text, QMessageBox::Ok, parent);
    case MessageBoxKind::Confirm: {
        auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton *cancel = box->addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
        box->setDefaultButton(ok);
        // With an escape button set, Esc and closing the box both count as Cancelar.
        box->setEscapeButton(cancel);
        return box;
    }
    case MessageBoxKind::Ask: {
        auto box = std::make_unique<QMessageBox>(QMessageBox::Question, appTitle, text, QMessageBox::NoButton, parent);
        QPushButton *yes = box->addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        box->addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        QPushButton *cancel = box->addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
        box->setDefaultButton(yes);
        box->setEscapeButton(cancel);
        return box;
    }
    }
    // Reached only when kind holds a value outside the enum.
    return nullptr;
}

Messages::Answer messageBoxAnswer(const QMessageBox &box)
{
    // With no button clicked, buttonRole gets null, which falls to Cancel. The single OK of Error
    // and Inform has AcceptRole and reads as Yes.
    switch (box.buttonRole(box.clickedButton())) {
    case QMessageBox::AcceptRole:
    case QMessageBox::YesRole:
        return Messages::Yes;
    case QMessageBox::NoRole:
        return Messages::No;
    default:
        return Messages::Cancel;
    }
}

QString desktopTarget(const QString &target)
{
    if (isWebAddress(target))
        return target;
    // Relative names resolve against the current directory when the call is made, which
    // FarmShell::openFarm sets to the open farm's folder. For example, "notas.pdf" with
    // /dados/fazenda current gives /dados/fazenda/notas.pdf.
    return QDir::current().absoluteFilePath(target);
}

// Replaces any services installed before; assigning to each unique_ptr destroys the earlier one.
void installDesktopServices()
{
    Services &s = services();
    s.opener = std::make_unique<ShellOpener>();
    s.messages = std::make_unique<MessageBoxes>();
    s.clock = systemClock();
    s.files = std::make_unique<PictureDialog>();
}

} // namespace terral
