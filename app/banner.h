#pragma once

#include <QPixmap>

// The banner strip of the main window and the window icon, drawn in code so
// they stay sharp at any scale.
QPixmap drawBanner(qreal devicePixelRatio);
QIcon applicationIcon();
