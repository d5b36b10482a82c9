#pragma once
#include "ui/tile.h"
#include <QPoint>

namespace terral {

// A menu tile: a 65 × 65 panel with a thin raised edge, filled by its picture, which keeps its
// own object name.
Tile *addMenuTile(QWidget *page, const char *panelName, const char *pictureName, const QString &resource, QPoint at,
                  const QString &hint);

} // namespace terral
