#pragma once

#include "serial/messagesink.h"
#include "session/instrumentsession.h"

#include <QList>
#include <QObject>

class QWidget;

namespace windows {

class FileDialogs;
class TForm2;
class TForm4;

// "Save All Positions...": asks for a folder, makes an archive folder in it and
// reads the given positions of the instrument's mode into it behind a progress
// box that can cancel; the box with the summary ends it. The window that owns
// it holds still while the instrument is read.
class PositionArchiver : public QObject
{
    Q_OBJECT
public:
    // `window` parents the folder dialog.
    PositionArchiver(session::InstrumentSession &session, serial::MessageSink &messages, QWidget &window);

    // The chart windows give the archive's pictures their settings, sizes and references.
    void setChartWindows(TForm2 *form2, TForm4 *form4);
    void setFileDialogs(FileDialogs &dialogs) { m_dialogs = &dialogs; }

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
    FileDialogs *m_dialogs;
    TForm2 *m_form2 = nullptr;
    TForm4 *m_form4 = nullptr;
};

}
