#pragma once

#include "base/messagesink.h"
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
// instrument is read. An archive keeps the meter's memory: its pictures draw
// each position alone, unless the reference the mode's chart window shows is
// asked for ("Save All Positions With Reference...").
class PositionArchiver : public QObject
{
    Q_OBJECT
public:
    // `window` parents the folder dialog; the chart windows give the archive's
    // pictures their settings, sizes and, when asked for, the reference.
    PositionArchiver(session::InstrumentSession &session, base::MessageSink &messages, QWidget &window,
                     const CommandParts &parts);

    enum class Reference { Without, Shown };
    void save(const QList<int> &positions, Reference reference = Reference::Without);

signals:
    // From here on the instrument is read; `status` is for the status line.
    void readingStarted(const QString &status);
    // The reads are over, done or not; the summary box comes next.
    void readingFinished();

private:
    // The instrument's answers first to last may be another position's: the
    // user is told which records of the archive saved last came from them.
    void answersInDoubt(quint64 first, quint64 last);

    session::InstrumentSession &m_session;
    base::MessageSink &m_messages;
    QWidget &m_window;
    const CommandParts m_parts;
    QString m_savedFolder;
    QList<std::pair<int, quint64>> m_savedAnswers;
};

}
