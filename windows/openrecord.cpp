/*
 * Reads saved record files and shows each in the chart window that fits its kind. The dialog's
 * choice and a given list of paths take the same way, through openRecordFiles and openRecordFile
 * to showRecordFile, which ends either in a message or in a filled chart window.
 */
#include "windows/openrecord.h"

#include "files/names.h"
#include "files/recordfile.h"
#include "windows/filedialogs.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QFileInfo>

namespace windows {

void TForm1::openSavedRecord()
{
    const QString path = m_dialogs->openFileName(this, QStringLiteral("Open Saved Record"), m_dialogs->lastFolder(),
                                                 QStringLiteral("Saved records (*.qcrec);;All files (*)"));
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the folder is kept even if the file then cannot be
    // opened; a cancelled dialog leaves it as it was.
    m_dialogs->setLastFolder(QFileInfo(path).absolutePath());
    openRecordFiles({path});
}

void TForm1::openRecordFiles(const QStringList &paths)
{
    // Both windows are required, since a file's kind is known only after reading it.
    if (!m_form2 || !m_form4)
        return;
    for (const QString &path : paths)
        openRecordFile(path);
}

void TForm1::openRecordFile(const QString &path)
{
    showRecordFile(*m_form2, *m_form4, m_messages, path, RecordFocus::ChartWindow);
}

bool showRecordFile(TForm2 &form2, TForm4 &form4, serial::MessageSink &messages, const QString &path, RecordFocus focus)
{
    const files::RecordFileResult result = files::readRecordFile(path);
    if (const QString *reason = std::get_if<QString>(&result)) {
        messages.message(files::cannotOpenText(path, *reason));
        return false;
    }
    const files::SavedRecord &saved = std::get<files::SavedRecord>(result);
    // The reader has decoded the response already, so the view is there.
    const protocol::RecordView shown = *files::recordView(saved);
    const auto present = [focus](auto &window, const auto &view) {
        window.showRecord(view);
        if (focus == RecordFocus::ChartWindow) {
            window.SetFocus();
        } else {
            window.show();
            window.raise();
        }
    };
    // Whatever is not SAT is taken as TV; std::get would throw if the view held a further kind.
    if (const auto *sat = std::get_if<protocol::SatView>(&shown))
        present(form2, *sat);
    else
        present(form4, std::get<protocol::TvView>(shown));
    return true;
}

}
