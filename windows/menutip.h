#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace windows {

// The tooltip of an area with a context menu: that a right click opens it,
// and its commands with their shortcuts, one a line.
QString contextMenuTip(const QList<QAction *> &commands);

// Keeps the tooltip of `area` naming the commands of `menu`, as they are added later too.
void showMenuInToolTip(QWidget *area, QMenu *menu);

}
