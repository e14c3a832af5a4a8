#pragma once

#include <QString>

namespace base {

// Where the program's notices and failures go: a modal box with one OK button
// and no owner window in the program, a recorder in tests. An empty caption is
// the plain notice box.
class MessageSink
{
public:
    virtual ~MessageSink();
    virtual void message(const QString &text, const QString &caption = QString()) = 0;
    // A plain notice that keeps more than a box can show in `details`, which
    // the box shows on request; a sink that shows no details shows the text.
    virtual void detailedMessage(const QString &text, const QString &details);
};

}
