#include "windows/progressbox.h"

#include <QFontMetrics>
#include <QProgressDialog>
#include <QStyle>

namespace windows {

void setUpProgressBox(QProgressDialog &box, const QString &title)
{
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(0);
    // Window managers draw the title in bold beside the window's icon and
    // buttons; sized for its label alone, the box cut the title short.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    box.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + 5 * titleBar);
}

}
