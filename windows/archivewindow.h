#pragma once

#include "base/messagesink.h"
#include "files/archivereader.h"
#include "jobs/steppedjob.h"
#include "windows/openrecord.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QSplitter;
class QTreeWidget;
namespace render {
class ChartPictures;
}

namespace windows {

class FileDialogs;
class TForm2;
class TForm4;

// An archive folder that "Save All Positions..." wrote, shown without the
// instrument: the list of its positions in the order of its index, with
// their names or captions and times of download, and beside it a small
// picture of each. Picking a position shows its record in "Spec-Memory" or
// "TV" as "Open Saved Record..." does. Its context menu compares the archive
// with an earlier one, writes its report as PDF and overlays the positions
// selected in the list in the overlay of the mode's chart window. Nothing is
// ever written into the archive.
class ArchiveWindow : public QWidget
{
    Q_OBJECT
public:
    // What the window works with; all of it outlives the window.
    struct Parts
    {
        FileDialogs &dialogs;
        base::MessageSink &messages;
        TForm2 &form2;
        TForm4 &form4;
    };

    // "Open Archive...": asks for a folder and opens it; null when none was chosen or it was refused.
    static ArchiveWindow *openChosen(QWidget *parent, const Parts &parts);
    // Opens the archive in `folder` in a window of its own, naming what could
    // not be read in one box; null after the box that says why it cannot be
    // opened at all.
    static ArchiveWindow *open(const QString &folder, QWidget *parent, const Parts &parts);

    ~ArchiveWindow() override;

    const files::OpenedArchive &archive() const { return m_archive; }
    QTreeWidget *positionList() const { return m_list; }
    QListWidget *contactSheet() const { return m_sheet; }
    QLabel *summary() const { return m_summary; }
    QAction *compareAction() const { return m_compare; }
    QAction *reportAction() const { return m_report; }
    QAction *overlayAction() const { return m_overlay; }
    // True once every position's picture is on the sheet.
    bool picturesDrawn() const { return m_pictures && !m_pictureSteps.hasSteps(); }

private:
    ArchiveWindow(files::OpenedArchive archive, QWidget *parent, const Parts &parts);

    void fillList();
    void updateSummary();
    void setCurrentRow(int row);
    void showPosition(int row, RecordFocus focus);
    void drawPicture(qsizetype row);
    void restartPictures();
    void compareWithArchive();
    void saveReport();
    void overlaySelected();
    const protocol::ReferenceTrace *referenceOf(int row) const;

    files::OpenedArchive m_archive;
    std::optional<files::ArchiveComparison> m_comparison;
    FileDialogs &m_dialogs;
    base::MessageSink &m_messages;
    QPointer<TForm2> m_form2;
    QPointer<TForm4> m_form4;
    QTreeWidget *m_list;
    QListWidget *m_sheet;
    QLabel *m_summary;
    QSplitter *m_splitter = nullptr;
    QAction *m_compare;
    QAction *m_report;
    QAction *m_overlay;
    std::unique_ptr<render::ChartPictures> m_pictures;
    jobs::SteppedJob m_pictureSteps;
    bool m_syncing = false;
};

}
