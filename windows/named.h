#pragma once

#include <QLatin1String>

namespace windows {

// A component given the name the original design gives it, as its object
// name, for tests and for accessibility tools.
template<typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

}
