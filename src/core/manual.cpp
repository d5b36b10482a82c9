/*
 * Finds the manual by trying the working folder first and then two share folders next to the
 * program's folder.
 */
#include "core/manual.h"
#include <QDir>
#include <QFileInfo>

namespace terral {

QString findManual(const QString &fileName, const QString &programFolder)
{
    if (QFileInfo(QDir::current().filePath(fileName)).isFile())
        return fileName;
    if (programFolder.isEmpty())
        return QString();
    const QDir bin(programFolder);
    // From programFolder /usr/bin the paths tried are /usr/share/terral and /usr/share/doc/terral;
    // cleanPath removes the '..' from the result.
    for (const char *installed : {"../share/terral", "../share/doc/terral"}) {
        const QFileInfo candidate(bin.filePath(QLatin1String(installed) + QLatin1Char('/') + fileName));
        if (candidate.isFile())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return QString();
}

} // namespace terral
