#pragma once

#include <QObject>
#include <QtGlobal>

// A named component of a window, by its object name.
template<typename T>
T *child(const QObject *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no component %s", name);
    return found;
}
