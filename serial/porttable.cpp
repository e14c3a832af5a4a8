/*
 * Maps port numbers to device names, by the platform's fixed scheme or through a wrapper that
 * answers number 1 itself and passes other numbers to the table it holds.
 */
#include "serial/porttable.h"

namespace serial {

QString systemPortName(int n)
{
    if (n < FirstPortNumber || n > LastPortNumber)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    struct Family
    {
        int first;
        int last;
        const char *prefix;
    };
    static constexpr Family families[] = {
        {1, 32, "/dev/ttyUSB"},
        {33, 64, "/dev/ttyACM"},
        {65, 96, "/dev/ttyS"},
        {97, 126, "/dev/ttyAMA"},
    };
    for (const Family &f : families) {
        // Device numbers restart at 0 in each family: 33 gives 33 - 33, so /dev/ttyACM0.
        if (n >= f.first && n <= f.last)
            return QLatin1String(f.prefix) + QString::number(n - f.first);
    }
    return {};
#endif
}

PortTable withFirstPort(const QString &device, PortTable table)
{
    return [device, table = std::move(table)](int n) { return n == FirstPortNumber ? device : table(n); };
}

}
