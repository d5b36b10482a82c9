/*
 * A footer bar that reports where the latest document was written and offers a button to open that
 * document's folder. It starts hidden. showDocument stores the path, shows an elided message and
 * raises the bar above its siblings. openFolder later uses that stored path to ask the opener
 * service, and reports a failure through the messages service.
 */
#include "ui/statusline.h"
#include "core/messages.h"
#include "core/services.h"
#include "ui/look.h"
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace terral {

DocumentStatusLine::DocumentStatusLine(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LinhaStatus"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xE0));
    setPalette(pal);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("LinhaStatusTexto"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(tahoma(11));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeNavy(m_text);
    m_openFolder = new QPushButton(QStringLiteral("Abrir &pasta"), this);
    m_openFolder->setObjectName(QStringLiteral("AbrirPasta"));
    m_openFolder->setFont(tahoma(11));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 2, 1);
    row->addWidget(m_text, 1);
    row->addWidget(m_openFolder);
    connect(m_openFolder, &QPushButton::clicked, this, &DocumentStatusLine::openFolder);
    hide();
}

void DocumentStatusLine::showDocument(const QString &path)
{
    m_path = path;
    const QString text = messages::documentWrittenAt(path);
    // A long path keeps its end, where the file's name is; the whole of it is the tooltip.
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(80, width() - 120)));
    m_text->setToolTip(text);
    show();
    raise();
}

void DocumentStatusLine::openFolder()
{
    // Nothing has been shown yet, so there is no folder to open.
    if (m_path.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
    if (!services().opener->open(folder))
        services().messages->inform(messages::folderNotOpened(folder));
}

} // namespace terral
