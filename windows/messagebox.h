#pragma once

#include "base/messagesink.h"

namespace windows {

// The program's message boxes: no owner window, one OK button, modal with its
// own event loop (timers keep running meanwhile). An empty caption gives the
// plain notice box; the help text passes the application's title. Details are
// shown on request, under the box's "Show Details..." button.
class MessageBoxes : public base::MessageSink
{
public:
    void message(const QString &text, const QString &caption = QString()) override;
    void detailedMessage(const QString &text, const QString &details) override;
};

}
