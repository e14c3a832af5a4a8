#pragma once

#include <QDateTime>
#include <QString>

#include <cstdlib>

// A time of download as documents write it: in local time with the zone's offset
// there, "2026-12-24 11:30:00+01:00", in whatever zone the tests run.
inline QString documentTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + (offset < 0 ? u'-' : u'+')
        + QTime(0, 0).addSecs(std::abs(offset)).toString(QStringLiteral("hh:mm"));
}
