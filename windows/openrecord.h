#pragma once

#include "serial/messagesink.h"

#include <QString>

namespace windows {

class TForm2;
class TForm4;

// Where the keyboard goes once a saved record is shown.
enum class RecordFocus {
    // The chart window comes to the front with it, as after a read.
    ChartWindow,
    // The chart window is shown on top; the window the user picks records in keeps the keyboard.
    Kept
};

// Shows a record file in "Spec-Memory" or "TV", as "Open Saved Record..."
// does; false when it cannot be opened, after the box that says why.
bool showRecordFile(TForm2 &form2, TForm4 &form4, serial::MessageSink &messages, const QString &path,
                    RecordFocus focus);

}
