#pragma once

#include <QApplication>

namespace windows {

// One cursor over every window of the program for as long as it lives.
class OverrideCursor
{
public:
    explicit OverrideCursor(Qt::CursorShape shape, bool set = true)
        : m_set(set)
    {
        if (m_set)
            QApplication::setOverrideCursor(shape);
    }
    ~OverrideCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    OverrideCursor(const OverrideCursor &) = delete;
    OverrideCursor &operator=(const OverrideCursor &) = delete;

private:
    bool m_set;
};

// Runs `wait`, a wait on the meter, with the wait cursor over every window,
// and takes the cursor back however the wait ends. Waits may nest.
template<typename Wait>
auto whileBusy(Wait &&wait)
{
    const OverrideCursor busy(Qt::WaitCursor);
    return wait();
}

// Runs `ask`, a box or dialog that waits for the user, with the arrow cursor
// when it comes up in the middle of a wait on the meter.
template<typename Ask>
auto whileAsking(Ask &&ask)
{
    const OverrideCursor arrow(Qt::ArrowCursor, QApplication::overrideCursor() != nullptr);
    return ask();
}

}
