#pragma once

class QProgressDialog;
class QString;

namespace windows {

// Makes `box` the program's progress box of a long job: modal, shown at once,
// left up at its end until the job takes it down, and wide enough for its title.
void setUpProgressBox(QProgressDialog &box, const QString &title);

}
