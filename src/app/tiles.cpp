/*
 * Builds one 65-pixel main-menu tile at a given corner of a page and returns it, so the caller can
 * wire its clicks.
 */
#include "app/tiles.h"

namespace terral {

Tile *addMenuTile(QWidget *page, const char *panelName, const char *pictureName, const QString &resource, QPoint at,
                  const QString &hint)
{
    auto *tile = new Tile(page);
    tile->setObjectName(QLatin1String(panelName));
    tile->setEdge(Tile::Edge::Raised);
    tile->setGeometry(QRect(at, QSize(65, 65)));
    tile->setPicture(resource, {}, QLatin1String(pictureName));
    tile->setHint(hint);
    return tile;
}

} // namespace terral
