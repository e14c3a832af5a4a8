#pragma once

#include "serial/messagesink.h"

#include <QStringList>

#include <functional>

// Records every message instead of showing a box.
class BoxRecorder : public serial::MessageSink
{
public:
    void message(const QString &text, const QString &caption = QString()) override
    {
        texts << text;
        captions << caption;
        if (onMessage)
            onMessage(text);
    }

    QStringList texts;
    QStringList captions;
    // Runs inside the "box", as code does while a real box is open.
    std::function<void(const QString &)> onMessage;
};
