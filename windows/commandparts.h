#pragma once

namespace windows {

class FileDialogs;
class TForm2;
class TForm4;

// What the main window's commands show their work in and ask with: the chart
// windows, there once the first search is over, and the dialogs that choose
// files and folders. The main window owns it; its commands keep a reference.
struct CommandParts
{
    FileDialogs *dialogs;
    TForm2 *form2 = nullptr;
    TForm4 *form4 = nullptr;
};

}
