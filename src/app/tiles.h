#pragma once
#include "ui/look.h"

namespace terral {

// A menu tile: a 65 × 65 panel with a thin raised edge, filled by its picture, which carries the hint.
Picture *addTile(QWidget *page, const char *panelName, const char *pictureName, const QString &resource,
                 QPoint at, const QString &hint);

} // namespace terral
