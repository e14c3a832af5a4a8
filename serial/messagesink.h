#pragma once

#include <QString>

namespace serial {

// Where the program's notices and failures go: a modal box with one OK button
// and no owner window in the program, a recorder in tests. An empty caption is
// the plain notice box.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void message(const QString &text, const QString &caption = QString()) = 0;
};

}
