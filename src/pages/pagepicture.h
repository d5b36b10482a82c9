#pragma once
#include <QFile>
#include <QIcon>

namespace terral {

// A picture of the program's resources; none where they are not linked in (the library's tests).
inline QIcon pagePicture(const QString &path)
{
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace terral
