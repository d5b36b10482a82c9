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
#include <QPushButton>
#include <QUrl>

namespace terral {

namespace {

bool isWebAddress(const QString &target)
{
    return target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

QWidget *owner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

class ShellOpener : public DesktopOpener
{
public:
    void open(const QString &target) override
    {
        // The shell's answer is not examined: a missing manual or an unhandled address leaves things as they were.
        const QString resolved = desktopTarget(target);
        QDesktopServices::openUrl(isWebAddress(target) ? QUrl::fromUserInput(resolved) : QUrl::fromLocalFile(resolved));
    }
};

class MessageBoxes : public Messages
{
public:
    void error(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(applicationTitle), errorBoxText(text),
                        QMessageBox::Ok, owner());
        box.exec();
    }

    void inform(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(applicationTitle), text, QMessageBox::Ok, owner());
        box.exec();
    }

    bool confirm(const QString &text, const QString &title) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner());
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == ok;
    }

    Answer ask(const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, QString::fromUtf8(applicationTitle), text, QMessageBox::NoButton,
                        owner());
        QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Yes;
        if (box.clickedButton() == no)
            return No;
        return Cancel;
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
        auto *preview = new QLabel(&dialog);
        preview->setFixedSize(200, 200);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull()) {
                preview->setPixmap(QPixmap());
                preview->setText(QStringLiteral("(sem prévia)"));
                return;
            }
            preview->setPixmap(QPixmap::fromImage(
                image.scaled(preview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }
};

} // namespace

QString desktopTarget(const QString &target)
{
    if (isWebAddress(target))
        return target;
    return QDir::current().absoluteFilePath(target);
}

void installDesktopServices()
{
    Services &s = services();
    s.opener = std::make_unique<ShellOpener>();
    s.messages = std::make_unique<MessageBoxes>();
    s.clock = systemClock();
    s.files = std::make_unique<PictureDialog>();
}

} // namespace terral
