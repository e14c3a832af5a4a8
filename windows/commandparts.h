#pragma once

namespace windows {

class FileDialogs;
class TForm2;
class TForm4;

// What the main window's commands show their work in and ask with: the chart
// windows and the dialogs that choose files and folders. The main window
// makes it once the chart windows are there, before its first search; its
// commands keep a reference.
struct CommandParts
{
    FileDialogs &dialogs;
    TForm2 &form2;
    TForm4 &form4;
};

}
