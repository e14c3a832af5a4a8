/*
 * Builds a sans serif font of a given pixel height and narrows a label's text by shrinking its
 * font.
 */
#include "windows/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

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

void fitText(QLabel *label)
{
    QFont f = label->font();
    // At 8 pixels the loop gives up, so wider text stays cut; a font sized in points reports -1
    // and is left alone.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(label->text()) > label->width()) {
        f.setPixelSize(f.pixelSize() - 1);
        label->setFont(f);
    }
}
