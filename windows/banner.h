#pragma once

#include <QIcon>
#include <QPixmap>

namespace windows {

// The banner strip of the main window (353 x 50) and the window icon, sharp
// at any scale.
QPixmap bannerPixmap(qreal devicePixelRatio);
QIcon applicationIcon();

}
