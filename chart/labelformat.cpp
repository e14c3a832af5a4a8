/*
 * Rounds the absolute value to as many decimals as the picture has after its point, then trims or
 * pads the zeros on each side and adds the sign last.
 */
#include "chart/labelformat.h"

#include <algorithm>
#include <cmath>

namespace chart {

QString formatLabel(double value, QStringView picture)
{
    const qsizetype point = picture.indexOf(u'.');
    const QStringView intPicture = point < 0 ? picture : picture.first(point);
    const QStringView fracPicture = point < 0 ? QStringView() : picture.sliced(point + 1);

    const int decimals = int(fracPicture.size());
    const int requiredInt = int(intPicture.count(u'0'));
    const int requiredDec = int(fracPicture.lastIndexOf(u'0') + 1);

    const QString digits = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype dot = digits.indexOf(u'.');
    QString intDigits = dot < 0 ? digits : digits.first(dot);
    QString fracDigits = dot < 0 ? QString() : digits.sliced(dot + 1);

    // 0.5 loses its integer zero here: "##.#" prints ".5", while the '0' in "0.#" pads it back to
    // "0.5".
    while (!intDigits.isEmpty() && intDigits.front() == u'0')
        intDigits.remove(0, 1);
    if (intDigits.size() < requiredInt)
        intDigits.prepend(QString(requiredInt - intDigits.size(), u'0'));
    while (fracDigits.size() > requiredDec && fracDigits.back() == u'0')
        fracDigits.chop(1);

    QString text = intDigits;
    if (!fracDigits.isEmpty())
        text += u'.' + fracDigits;
    if (text.isEmpty())
        return QStringLiteral("0");

    // Tested on the finished text, so that -0.04 in "0.0" prints "0.0" rather than "-0.0".
    const bool nonZero = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && nonZero)
        text.prepend(u'-');
    return text;
}

}
