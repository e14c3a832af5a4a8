#include "windows/fittext.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace windows {

void fitText(QLabel *label)
{
    QFont f = label->font();
    const int room = label->width();
    qreal width = QFontMetricsF(f).horizontalAdvance(label->text());
    while (f.pixelSize() > 8 && qRound(width) > room) {
        // Text widths grow in proportion to the font size, so one measurement gives the
        // size that fits; stepping a pixel at a time would load a font for every step.
        const int fitting = int((room + 0.5) * f.pixelSize() / width);
        f.setPixelSize(std::clamp(fitting, 8, f.pixelSize() - 1));
        width = QFontMetricsF(f).horizontalAdvance(label->text());
    }
    if (f != label->font())
        label->setFont(f);
}

}
