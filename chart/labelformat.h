#pragma once

#include <QString>
#include <QStringView>

namespace chart {

// Formats a tick value with a picture such as "##.#" or "###0.##": '#' is an
// optional digit, '0' a required digit, '.' the decimal point. The integer part
// always prints in full; decimals are rounded to the picture's length after the
// point and trailing zeros on '#' places are dropped. A value that leaves no
// digit at all prints as "0".
QString formatLabel(double value, QStringView picture);

}
