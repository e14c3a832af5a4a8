#pragma once

#include "serial/messagesink.h"
#include "session/instrumentsession.h"
#include "windows/commandparts.h"

#include <QList>
#include <QObject>

class QWidget;

namespace windows {

// "Save All Positions...": asks for a folder, makes an archive folder in it and
// reads the given positions of the instrument's mode into it behind a progress
// box that can cancel; the box with the summary ends it. Before a mode is
// chosen it does nothing. The window that owns it holds still while the
// instrument is read.
class PositionArchiver : public QObject
{
    Q_OBJECT
public:
    // `window` parents the folder dialog; the chart windows give the archive's
    // pictures their settings, sizes and references.
    PositionArchiver(session::InstrumentSession &session, serial::MessageSink &messages, QWidget &window,
                     const CommandParts &parts);

    void save(const QList<int> &positions);

signals:
    // From here on the instrument is read; `status` is for the status line.
    void readingStarted(const QString &status);
    // The reads are over, done or not; the summary box comes next.
    void readingFinished();

private:
    session::InstrumentSession &m_session;
    serial::MessageSink &m_messages;
    QWidget &m_window;
    const CommandParts &m_parts;
};

}
