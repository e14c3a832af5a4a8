#include "windows/banner.h"

#include <QIcon>

namespace windows {

QPixmap bannerPixmap(qreal dpr)
{
    // Kept as pictures (1x and 2x) rather than drawn: text drawn here would
    // load two more font engines before the window's first paint.
    return QIcon(QStringLiteral(":/images/banner.png")).pixmap(QSize(353, 50), dpr);
}

QIcon applicationIcon()
{
    // The SVG icon engine that comes with Qt SVG renders each size on demand.
    return QIcon(QStringLiteral(":/images/quorvan-color.svg"));
}

}
