#pragma once

#include <QtGlobal>

// Local time is Berlin's for the tests that show times of download. Windows' C
// runtime, through which Qt takes local time there, knows no zone database, only
// TZ's plain form, with summer time by its own rules, which take in the tests' days.
inline void useBerlinTime()
{
#ifdef Q_OS_WIN
    qputenv("TZ", "CET-1CEST");
#else
    qputenv("TZ", "Europe/Berlin");
#endif
}
