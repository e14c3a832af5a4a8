#pragma once

#include "base/messagesink.h"
#include "session/instrumentsession.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QRadioButton;

namespace windows {

class FileDialogs;
class TForm2;
class TForm4;

// The main window: mode buttons, memory list, status line and menus. Its
// handlers run the instrument session and hand what it reads to the chart
// windows. The commands of its context menu are classes of their own that it
// owns and wires (`PositionArchiver`, `RecordOpener`).
//
// Its components keep the names the instrument's documentation gives them, and
// carry them as object names, for tests and for accessibility tools:
// - `MainMenu1`: the menu bar; `Update1`: "&Update", reads the directory
//   again; `Comport1`: the "Comport" menu; `Search1`: its "Search", the port search.
// - `Panel1`: the client area, behind everything; `Panel2`: the banner strip,
//   holding `Image1`, the banner picture.
// - `Label1`: "Instrumentmode:"; `Label2`: never written; `RadioButton1`: "SAT"
//   and `RadioButton2`: "TV", the mode switches.
// - `Label5`: "Select a memoryposition to view."; `ComboBox1`: the list of
//   occupied memory positions, whose pick reads a record.
// - `Panel3`: the status line.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // `dialogs` choose the files and folders of its commands.
    TForm1(session::InstrumentSession &session, base::MessageSink &messages, FileDialogs &dialogs,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // The chart windows, made after the main window is painted and given to it
    // once, before its first search. Its commands beyond the menu bar work from
    // then on; a main window alone does nothing with them.
    void setChartWindows(TForm2 &form2, TForm4 &form4);

    session::InstrumentSession &instrument() { return m_session; }

    void FormCreate();
    void FindInstrument();

    QString status() const;
    void setStatus(const QString &text);

    // The commands of the client area's context menu.
    QAction *saveAllAction() const { return m_saveAll; }
    QAction *saveAllWithReferenceAction() const { return m_saveAllWithReference; }
    QAction *openRecordAction() const { return m_openRecord; }
    QAction *openArchiveAction() const { return m_openArchive; }

    // Saved record files shown in the chart windows without the instrument,
    // as "Open Saved Record..." and the command line do.
    void openRecordFiles(const QStringList &paths);

public slots:
    void Search1Click();
    void Update1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void ComboBox1Change();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormDestroy();
    void buildContextMenu();
    // "Save All Positions..." is there while a directory is listed and nothing is
    // read; "Save All Positions With Reference..." then too, while the mode's
    // chart window shows a reference.
    void updateSaveAll();
    void saveAllPositions(bool withReference);
    void archiveReadingStarted(const QString &status);
    void archiveReadingFinished();
    [[noreturn]] void endProgramNow();
    void buildWindow();
    void clickUpdate1();
    // False, and says so on the status line, before a mode is chosen.
    bool modeChosen();
    void setComportEnabled(bool enabled);
    void restoreModeButtons();
    // A mode click refused while the port is in use.
    bool refuseModeClick();
    session::SwitchSteps switchSteps();
    [[noreturn]] void failDirectoryRead(bool exchangeFailed);
    // A record read into its chart window; a negative number reads nothing and fails.
    template<typename View, typename ChartWindow>
    void readRecord(ChartWindow &window, const QString &status,
                    session::ReadResult<View> (session::InstrumentSession::*read)(int), int memoryNumber);

    // The chart windows and the commands that work with them.
    struct Commands;

    session::InstrumentSession &m_session;
    base::MessageSink &m_messages;
    FileDialogs &m_dialogs;
    QMenuBar *MainMenu1;
    QFrame *Panel1;
    QComboBox *ComboBox1;
    QLabel *Label5;
    QAction *Update1;
    QLabel *Panel3;
    QMenu *Comport1;
    QAction *Search1;
    QLabel *Label1;
    QLabel *Label2;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QFrame *Panel2;
    QLabel *Image1;
    QAction *m_saveAll = nullptr;
    QAction *m_saveAllWithReference = nullptr;
    QAction *m_openRecord = nullptr;
    QAction *m_openArchive = nullptr;
    std::unique_ptr<Commands> m_commands;
};

}
