#pragma once

#include "windows/messagebox.h"

#include <QStringList>

// Records every message box instead of showing it.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        setMessageBoxHook([this](const QString &text, const QString &) { texts << text; });
    }
    ~BoxRecorder() { setMessageBoxHook({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList texts;
};
