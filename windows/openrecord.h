#pragma once

#include "base/messagesink.h"
#include "windows/commandparts.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace windows {

// "Open Saved Record..." and the record files the command line names, each
// shown in its chart window without the instrument.
class RecordOpener
{
public:
    // `window` parents the file dialog.
    RecordOpener(base::MessageSink &messages, QWidget &window, const CommandParts &parts);

    // Asks for a record file and shows it.
    void openChosen();
    void open(const QStringList &paths);

private:
    void openFile(const QString &path);

    base::MessageSink &m_messages;
    QWidget &m_window;
    const CommandParts m_parts;
};

// Where the keyboard goes once a saved record is shown.
enum class RecordFocus {
    // The chart window comes to the front with it, as after a read.
    ChartWindow,
    // The chart window is shown on top; the window the user picks records in keeps the keyboard.
    Kept
};

// Shows a record file in "Spec-Memory" or "TV", as "Open Saved Record..."
// does; false when it cannot be opened, after the box that says why.
bool showRecordFile(TForm2 &form2, TForm4 &form4, base::MessageSink &messages, const QString &path, RecordFocus focus);

}
