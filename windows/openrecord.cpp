/*
 * Reads saved record files and shows each in the chart window for its kind. The file dialog and
 * the list of paths both end in showRecordFile, which keeps no state and gets the windows as
 * arguments. A file that cannot be read leads to a message and leaves both chart windows as they
 * were.
 */
#include "windows/openrecord.h"

#include "files/names.h"
#include "files/recordfile.h"
#include "session/instrumentsession.h"
#include "windows/filedialogs.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QFileInfo>

namespace windows {

RecordOpener::RecordOpener(base::MessageSink &messages, QWidget &window, const CommandParts &parts)
    : m_messages(messages)
    , m_window(window)
    , m_parts(parts)
{}

void RecordOpener::openChosen()
{
    const QString path
        = m_parts.dialogs.openFileName(&m_window, QStringLiteral("Open Saved Record"), m_parts.dialogs.lastFolder(),
                                       QStringLiteral("Saved records (*.qcrec);;All files (*)"));
    if (path.isEmpty())
        return;
    // Stored before the file is read, so the folder is remembered even if opening fails.
    m_parts.dialogs.setLastFolder(QFileInfo(path).absolutePath());
    open({path});
}

// A file that fails does not stop the rest. Records of the same kind share one window, so the last
// one read stays on show.
void RecordOpener::open(const QStringList &paths)
{
    for (const QString &path : paths)
        openFile(path);
}

void RecordOpener::openFile(const QString &path)
{
    showRecordFile(m_parts.form2, m_parts.form4, m_messages, path, RecordFocus::ChartWindow);
}

bool showRecordFile(TForm2 &form2, TForm4 &form4, base::MessageSink &messages, const QString &path, RecordFocus focus)
{
    const files::RecordFileResult result = files::readRecordFile(path);
    if (const QString *reason = std::get_if<QString>(&result)) {
        messages.message(files::cannotOpenText(path, *reason));
        return false;
    }
    const files::SavedRecord &saved = std::get<files::SavedRecord>(result);
    // The reader has decoded the response already, so the view is there.
    const protocol::RecordView shown = *files::recordView(saved);
    // Generic because the two windows share member names, not a common base that declares them.
    // showRecord gets no answer here, which marks the record as a saved one.
    const auto present = [focus](auto &window, const auto &view) {
        window.showRecord(view);
        if (focus == RecordFocus::ChartWindow) {
            window.SetFocus();
        } else {
            // The same steps as SetFocus but without activateWindow(), which would ask for the
            // keyboard.
            window.show();
            window.raise();
        }
    };
    // std::get throws if the view is neither kind, so a further kind of view needs its own branch.
    if (const auto *sat = std::get_if<protocol::SatView>(&shown))
        present(form2, *sat);
    else
        present(form4, std::get<protocol::TvView>(shown));
    return true;
}

}
