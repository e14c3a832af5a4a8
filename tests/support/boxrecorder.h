#pragma once

#include "base/messagesink.h"

#include <QStringList>

#include <functional>

// Records every message instead of showing a box.
class BoxRecorder : public base::MessageSink
{
public:
    void message(const QString &text, const QString &caption = QString()) override { record(text, caption, {}); }
    void detailedMessage(const QString &text, const QString &detailsShown) override { record(text, {}, detailsShown); }

    QStringList texts;
    QStringList captions;
    // Each box's details, empty for a box without any.
    QStringList details;
    // Runs inside the "box", as code does while a real box is open.
    std::function<void(const QString &)> onMessage;

private:
    void record(const QString &text, const QString &caption, const QString &detailsShown)
    {
        texts << text;
        captions << caption;
        details << detailsShown;
        if (onMessage)
            onMessage(text);
    }
};
