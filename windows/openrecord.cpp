#include "windows/form1.h"

#include "session/recordfile.h"
#include "windows/chartfiles.h"
#include "windows/form2.h"
#include "windows/form4.h"

#include <QFileInfo>

void TForm1::openSavedRecord()
{
    const QString path = m_dialogs->openFileName(this, QStringLiteral("Open Saved Record"), m_recordFolder,
                                                 QStringLiteral("Saved records (*.qcrec);;All files (*)"));
    if (path.isEmpty())
        return;
    m_recordFolder = QFileInfo(path).absolutePath();
    openRecordFiles({path});
}

void TForm1::openRecordFiles(const QStringList &paths)
{
    if (!m_form2 || !m_form4)
        return;
    for (const QString &path : paths)
        openRecordFile(path);
}

void TForm1::openRecordFile(const QString &path)
{
    const session::RecordFileResult result = session::readRecordFile(path);
    if (const QString *reason = std::get_if<QString>(&result)) {
        m_messages.message(session::cannotOpenText(path, *reason));
        return;
    }
    const session::SavedRecord &saved = std::get<session::SavedRecord>(result);
    // The file was written when the record was downloaded.
    const QDateTime downloaded = QFileInfo(path).lastModified();
    // The reader has decoded the response already, so the views are there.
    if (saved.mode == session::RecordMode::Sat) {
        m_form2->showRecord(*session::satView(saved.position, saved.response, downloaded));
        m_form2->SetFocus();
    } else {
        m_form4->showRecord(*session::tvView(saved.position, saved.response, downloaded));
        m_form4->SetFocus();
    }
}
