#pragma once

#include <QString>
#include <functional>

// Every box the program shows goes through messageBox(): no owner window, one
// OK button, modal with its own event loop (timers keep running meanwhile).
// An empty caption gives the plain notice box; the help text passes the
// application's title.
void messageBox(const QString &text, const QString &caption = QString());

// Tests replace the real box with a hook that records the text and returns.
using MessageBoxHook = std::function<void(const QString &text, const QString &caption)>;
void setMessageBoxHook(MessageBoxHook hook);
