/*
 * Makes a font sized in pixels, not points, so its size does not follow the screen's DPI; the
 * families are tried in order.
 */
#include "render/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace render {

QFont pixelFont(int pixels, bool bold, bool italic)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), f.family()});
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}
