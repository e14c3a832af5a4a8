#include "base/messagesink.h"

namespace base {

// Defined here, so that the interface's table of virtual functions is in one object file.
MessageSink::~MessageSink() = default;

void MessageSink::detailedMessage(const QString &text, const QString & /*details*/)
{
    message(text);
}

}
