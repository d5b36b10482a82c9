#include "app/tiles.h"

namespace terral {

Picture *addTile(QWidget *page, const char *panelName, const char *pictureName, const QString &resource,
                 QPoint at, const QString &hint)
{
    auto *panel = new QFrame(page);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(QRect(at, QSize(65, 65)));
    auto *picture = new Picture(resource, panel);
    picture->setObjectName(QLatin1String(pictureName));
    picture->setGeometry(panel->contentsRect());
    picture->setToolTip(hint);
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

} // namespace terral
