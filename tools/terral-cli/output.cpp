/*
 * Supplies the --saida option that the three commands share, the check of its value, and a
 * document storage that sends every created document to that one path.
 */
#include "output.h"
#include "core/messages.h"
#include <QDir>
#include <QFileInfo>

QCommandLineOption outputOption()
{
    return QCommandLineOption(QStringLiteral("saida"),
                              QStringLiteral("Grava o documento em ARQUIVO em vez do nome de sempre na pasta atual."),
                              QStringLiteral("ARQUIVO"));
}

QString outputRefusal(const QString &path)
{
    if (path.isEmpty())
        return terral::messages::outputMissing();
    if (QFileInfo(path).isDir())
        return terral::messages::outputIsFolder(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return QString();
}

// It takes over terral::services().documents, and the previous storage moves into m_disk and still
// does the writing. The destructor releases this object rather than deleting it before it puts
// that storage back.
OutputRedirect::OutputRedirect(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_disk(std::move(terral::services().documents))
{
    terral::services().documents.reset(this);
}

OutputRedirect::~OutputRedirect()
{
    (void)terral::services().documents.release();
    terral::services().documents = std::move(m_disk);
}

std::unique_ptr<terral::DocumentFile> OutputRedirect::create(const QString &) { return m_disk->create(m_path); }
