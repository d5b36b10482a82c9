#pragma once
#include "look.h"
#include <QIcon>

namespace terral {

// A picture of the program's resources.
inline QIcon pagePicture(const QString &path)
{
    initPictures();
    return QIcon(path);
}

} // namespace terral
