#pragma once

#include "base/messagesink.h"
#include "windows/messagebox.h"

#include <QApplication>

// The program's application object. An exception that escapes an event
// handler is shown in a box, and the program goes on with the next event.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // Where such exceptions are shown; null: the program's message boxes.
    void setMessages(base::MessageSink *messages) { m_messages = messages ? messages : &m_boxes; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    windows::MessageBoxes m_boxes;
    base::MessageSink *m_messages = &m_boxes;
};
