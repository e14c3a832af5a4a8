#include "windows/form1.h"

#include "protocol/directory.h"
#include "render/fonts.h"
#include "windows/archivewindow.h"
#include "windows/banner.h"
#include "windows/busycursor.h"
#include "windows/fittext.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/menutip.h"
#include "windows/named.h"
#include "windows/openrecord.h"
#include "windows/positionarchiver.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <cstdio>
#include <cstdlib>

namespace windows {

namespace {

QFrame *silverPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    // The text on silver is black whatever the desktop's palette: a dark theme's
    // light text would all but vanish on it. The list's field keeps the palette's
    // own colours, as it keeps its own ground.
    pal.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    // The default disabled text is all but invisible on silver.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    panel->setPalette(pal);
    return panel;
}

// The memory list. On Enter and when the focus leaves it, Qt selects the entry
// that the edit field's text names and reports that as a pick; only a pick from
// the list itself may read a record.
class MemoryList : public QComboBox
{
public:
    using QComboBox::QComboBox;

    bool committingText() const { return m_committingText; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        QScopedValueRollback committing(m_committingText, m_committingText || enter);
        QComboBox::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QScopedValueRollback committing(m_committingText, true);
        QComboBox::focusOutEvent(event);
    }

private:
    bool m_committingText = false;
};

}

struct TForm1::Commands
{
    Commands(TForm1 &window, const CommandParts &parts)
        : parts(parts)
        , archiver(window.m_session, window.m_messages, window, this->parts)
        , recordOpener(window.m_messages, window, this->parts)
    {}

    const CommandParts parts;
    PositionArchiver archiver;
    RecordOpener recordOpener;
};

TForm1::TForm1(session::InstrumentSession &session, base::MessageSink &messages, FileDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_messages(messages)
    , m_dialogs(dialogs)
{
    buildWindow();
    buildContextMenu();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::buildWindow()
{
    setWindowTitle(QStringLiteral("Quorvan Color V2.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(render::pixelFont(11));

    MainMenu1 = named(menuBar(), "MainMenu1");
    Update1 = named(MainMenu1->addAction(QStringLiteral("&Update")), "Update1");
    Comport1 = named(MainMenu1->addMenu(QStringLiteral("Comport")), "Comport1");
    Search1 = named(Comport1->addAction(QStringLiteral("Search")), "Search1");
    connect(Update1, &QAction::triggered, this, &TForm1::Update1Click);
    connect(Search1, &QAction::triggered, this, &TForm1::Search1Click);

    Panel1 = named(silverPanel(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setFixedSize(365, 192);
    setCentralWidget(Panel1);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Panel2 = named(silverPanel(Panel1), "Panel2");
    Panel2->setGeometry(1, 1, 363, 56);
    Image1 = named(new QLabel(Panel2), "Image1");
    Image1->setGeometry(8, 3, 353, 50);
    Image1->setPixmap(bannerPixmap(devicePixelRatioF()));

    Label1 = named(new QLabel(QStringLiteral("Instrumentmode:"), Panel1), "Label1");
    Label1->setGeometry(40, 72, 137, 20);
    Label1->setFont(render::pixelFont(16, true));
    fitText(Label1);
    Label2 = named(new QLabel(Panel1), "Label2");
    Label2->setGeometry(187, 72, 6, 20);
    Label2->setFont(render::pixelFont(16, true));

    RadioButton1 = named(new QRadioButton(QStringLiteral("SAT"), Panel1), "RadioButton1");
    RadioButton1->setGeometry(200, 64, 113, 17);
    RadioButton2 = named(new QRadioButton(QStringLiteral("TV"), Panel1), "RadioButton2");
    RadioButton2->setGeometry(200, 89, 97, 15);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);

    Label5 = named(new QLabel(QStringLiteral("Select a memoryposition to view."), Panel1), "Label5");
    Label5->setGeometry(8, 128, 235, 16);
    Label5->setFont(render::pixelFont(15, true, true));
    fitText(Label5);

    auto *memoryList = named(new MemoryList(Panel1), "ComboBox1");
    ComboBox1 = memoryList;
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(256, 128, 57, 21);
    ComboBox1->setEnabled(false);
    connect(ComboBox1, &QComboBox::activated, this, [this, memoryList] {
        if (!memoryList->committingText())
            ComboBox1Change();
    });

    Panel3 = named(new QLabel(QStringLiteral("Select instrumentmode."), Panel1), "Panel3");
    Panel3->setAutoFillBackground(true);
    Panel3->setPalette(Panel2->palette());
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setGeometry(1, 192 - 1 - 32, 363, 32);

    setWindowIcon(applicationIcon());
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, ComboBox1);
}

void TForm1::buildContextMenu()
{
    // Beyond the menu bar: a right click on the client area.
    m_saveAll = new QAction(QStringLiteral("Save All Positions..."), this);
    m_saveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_saveAllWithReference = new QAction(QStringLiteral("Save All Positions With Reference..."), this);
    m_openRecord = new QAction(QStringLiteral("Open Saved Record..."), this);
    m_openRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openArchive = new QAction(QStringLiteral("Open Archive..."), this);
    m_openArchive->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    const QList<QAction *> commands{m_saveAll, m_saveAllWithReference, m_openRecord, m_openArchive};
    for (QAction *action : commands) {
        action->setShortcutContext(Qt::WindowShortcut);
        Panel1->addAction(action);
        addAction(action);
    }
    // One menu for the window's life: a screen reader keeps the entries' accessible
    // objects by action, and a menu made anew for each opening leaves them
    // pointing at the one that was deleted.
    auto *contextMenu = new QMenu(Panel1);
    contextMenu->addActions(commands);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this, [this, contextMenu](const QPoint &at) {
        updateSaveAll();
        contextMenu->popup(Panel1->mapToGlobal(at));
    });
    connect(m_saveAll, &QAction::triggered, this, [this] { saveAllPositions(false); });
    connect(m_saveAllWithReference, &QAction::triggered, this, [this] { saveAllPositions(true); });
    connect(m_openRecord, &QAction::triggered, this, [this] {
        if (m_commands)
            m_commands->recordOpener.openChosen();
    });
    connect(m_openArchive, &QAction::triggered, this, [this] {
        if (m_commands)
            ArchiveWindow::openChosen(this, {m_dialogs, m_messages, m_commands->parts.form2, m_commands->parts.form4});
    });
    Panel1->setToolTip(contextMenuTip(commands));
    updateSaveAll();
}

void TForm1::updateSaveAll()
{
    const std::optional<protocol::Mode> mode = m_session.mode();
    m_saveAll->setEnabled(ComboBox1->count() > 0 && mode && m_session.listLoaded() && m_session.portOpen()
                          && m_session.busy() == session::InstrumentSession::Busy::Idle && isEnabled());
    const bool referenceShown = m_commands && mode
        && (*mode == protocol::Mode::Sat ? m_commands->parts.form2.reference() : m_commands->parts.form4.reference());
    m_saveAllWithReference->setEnabled(m_saveAll->isEnabled() && referenceShown);
}

void TForm1::saveAllPositions(bool withReference)
{
    // The shortcut reaches here in states the menu never shows the command in.
    updateSaveAll();
    if (!(withReference ? m_saveAllWithReference : m_saveAll)->isEnabled())
        return;
    QList<int> positions;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (const std::optional<int> number = protocol::memoryNumber(ComboBox1->itemText(i)))
            positions << *number;
    }
    if (m_commands)
        m_commands->archiver.save(
            positions, withReference ? PositionArchiver::Reference::Shown : PositionArchiver::Reference::Without);
}

void TForm1::archiveReadingStarted(const QString &status)
{
    setEnabled(false);
    setStatus(status);
}

void TForm1::archiveReadingFinished()
{
    setStatus(QString());
    setEnabled(true);
    ComboBox1->setEnabled(true);
    // The progress dialog had the focus; it goes back to the list, as after a read.
    activateWindow();
    ComboBox1->setFocus();
    updateSaveAll();
}

void TForm1::openRecordFiles(const QStringList &paths)
{
    if (m_commands)
        m_commands->recordOpener.open(paths);
}

void TForm1::setChartWindows(TForm2 &form2, TForm4 &form4)
{
    Q_ASSERT(!m_commands);
    m_commands = std::make_unique<Commands>(*this, CommandParts{m_dialogs, form2, form4});
    connect(&m_commands->archiver, &PositionArchiver::readingStarted, this, &TForm1::archiveReadingStarted);
    connect(&m_commands->archiver, &PositionArchiver::readingFinished, this, &TForm1::archiveReadingFinished);
    connect(&m_session, &session::InstrumentSession::answersInDoubt, &form2, &TForm2::answersInDoubt);
    connect(&m_session, &session::InstrumentSession::answersInDoubt, &form4, &TForm4::answersInDoubt);
}

QString TForm1::status() const
{
    return Panel3->text();
}

void TForm1::setStatus(const QString &text)
{
    Panel3->setText(text);
}

void TForm1::FormCreate()
{
    show();
    QCoreApplication::processEvents();
    FindInstrument();
}

void TForm1::FormDestroy()
{
    m_session.shutDown();
}

void TForm1::FindInstrument()
{
    using Result = serial::Link::SearchResult;
    const Result result = m_session.findInstrument(
        [this](int n) { setStatus(QString::asprintf("Searching for instrument on COM%d...", n)); });
    switch (result) {
    case Result::Found:
        setStatus(QStringLiteral("Instrument found, select instrumentmode."));
        break;
    case Result::NotFound:
        setStatus(QStringLiteral("instrument not found..."));
        break;
    case Result::NoPort:
        setStatus(QStringLiteral("No comport available..."));
        break;
    }
    const bool found = result == Result::Found;
    RadioButton1->setEnabled(found);
    RadioButton2->setEnabled(found);
    Update1->setEnabled(found);
}

void TForm1::Search1Click()
{
    // A search picked while one runs would close the port the first is probing.
    if (m_session.busy() == session::InstrumentSession::Busy::Searching)
        return;
    FindInstrument();
    if (!m_session.portOpen())
        return;
    if (!RadioButton1->isChecked() && !RadioButton2->isChecked())
        return;
    setComportEnabled(false);
    Update1->setEnabled(true);
    m_session.settleAfterSearch();
    clickUpdate1();
}

void TForm1::setComportEnabled(bool enabled)
{
    // A menu re-enables its action whenever its own enabled state follows the
    // window's, so the menu itself is disabled as well.
    Comport1->setEnabled(enabled);
    Comport1->menuAction()->setEnabled(enabled);
}

void TForm1::clickUpdate1()
{
    if (Update1->isEnabled())
        Update1->trigger();
}

void TForm1::restoreModeButtons()
{
    // Auto-exclusive buttons cannot be unchecked one by one.
    const std::optional<protocol::Mode> mode = m_session.mode();
    for (QRadioButton *b : {RadioButton1, RadioButton2}) {
        b->setAutoExclusive(false);
        b->setChecked((b == RadioButton1 && mode == protocol::Mode::Sat)
                      || (b == RadioButton2 && mode == protocol::Mode::Tv));
        b->setAutoExclusive(true);
    }
}

bool TForm1::refuseModeClick()
{
    using Busy = session::InstrumentSession::Busy;
    const Busy busy = m_session.busy();
    if (busy != Busy::Searching && busy != Busy::Reading)
        return false;
    restoreModeButtons();
    return true;
}

session::SwitchSteps TForm1::switchSteps()
{
    return {[this] {
                if (m_commands)
                    m_commands->parts.form2.emptyTrace();
            },
            [](bool) {}};
}

void TForm1::RadioButton1Click()
{
    if (m_session.mode() == protocol::Mode::Sat || refuseModeClick())
        return;
    RadioButton2->setChecked(false);
    RadioButton1->setChecked(true);
    ComboBox1->setEnabled(false);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    setStatus(QStringLiteral("Changing mode..."));
    session::SwitchSteps steps = switchSteps();
    steps.afterClosingWrites = [this](bool portOpen) {
        if (portOpen)
            setComportEnabled(false);
        else
            Update1->setEnabled(false);
    };
    whileBusy([&] { m_session.switchToSat(steps); });
    setEnabled(true);
    clickUpdate1();
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
}

void TForm1::RadioButton2Click()
{
    if (m_session.mode() == protocol::Mode::Tv || refuseModeClick())
        return;
    ComboBox1->setEnabled(false);
    RadioButton1->setChecked(false);
    RadioButton2->setChecked(true);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    setStatus(QStringLiteral("Changing mode..."));
    whileBusy([this] { m_session.switchToTv(switchSteps()); });
    clickUpdate1();
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
}

bool TForm1::modeChosen()
{
    if (m_session.mode())
        return true;
    // The meter may be in either mode, and its answers read in the wrong one
    // would pass for records of the other.
    setStatus(QStringLiteral("Select instrumentmode."));
    return false;
}

void TForm1::Update1Click()
{
    // Only one exchange at a time; a search owns the port while it runs.
    using Busy = session::InstrumentSession::Busy;
    if (m_session.busy() == Busy::Reading || m_session.busy() == Busy::Searching || !modeChosen())
        return;
    session::DirectorySteps steps;
    // Only the TV read holds the whole window: its drain ticks are a second
    // each, long enough to invite clicks; the SAT read keeps the list usable,
    // and ComboBox1Change's busy check keeps a pick from starting a second exchange.
    steps.beforeExchange = [this] {
        if (m_session.mode() == protocol::Mode::Sat) {
            setStatus(QStringLiteral("Reading SAT-mode..."));
        } else {
            show();
            QCoreApplication::processEvents();
            setEnabled(false);
            setStatus(QStringLiteral("Reading TV-mode..."));
        }
        ComboBox1->clear();
        updateSaveAll();
    };
    // A directory that does not decode keeps the entries before its bad one behind the box.
    steps.listed = [this](int position) { ComboBox1->addItem(protocol::directoryEntryText(position)); };
    const session::ReadResult<QList<int>> occupied = whileBusy([&] { return m_session.readDirectory(steps); });
    if (!occupied)
        failDirectoryRead(occupied.failure != session::Failure::Undecodable);
    setStatus(QString());
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    setEnabled(true);
    ComboBox1->setEnabled(true);
    // Disabling the controls took the keyboard focus; the list is what comes next.
    ComboBox1->setFocus();
    updateSaveAll();
}

void TForm1::failDirectoryRead(bool exchangeFailed)
{
    setStatus(QString());
    // Only a failed exchange gives the window back; a directory that arrived
    // but does not decode leaves it as the read had it, behind the last box.
    if (exchangeFailed)
        setEnabled(true);
    m_messages.message(QStringLiteral("ERROR Reading instrument...\r\nPlease check connection."));
    endProgramNow();
}

void TForm1::endProgramNow()
{
    m_session.closePort();
    std::fflush(nullptr);
    // Nothing after the handler that ends the program may run, so no
    // destructor or event loop gets another turn.
    std::_Exit(0);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program. Inside a wait, the handler
    // that waits would otherwise run on unseen for up to half a minute,
    // holding the port.
    if (m_session.waiting()) {
        FormDestroy();
        endProgramNow();
    }
    QMainWindow::closeEvent(event);
}

void TForm1::ComboBox1Change()
{
    // The number comes from the selected entry, never from the edit field, and
    // only one exchange runs at a time: the SAT directory read leaves the list
    // usable while it waits.
    using Busy = session::InstrumentSession::Busy;
    const int itemIndex = ComboBox1->currentIndex();
    if (itemIndex < 0 || m_session.busy() == Busy::Reading || m_session.busy() == Busy::Searching || !m_commands
        || !modeChosen())
        return;
    const std::optional<int> number = protocol::memoryNumber(ComboBox1->itemText(itemIndex));
    if (m_session.mode() == protocol::Mode::Sat)
        readRecord(m_commands->parts.form2, QStringLiteral("Reading instrument..."),
                   &session::InstrumentSession::readSatRecord, number.value_or(-1));
    else
        readRecord(m_commands->parts.form4, QStringLiteral("Retrieving data from instrument"),
                   &session::InstrumentSession::readTvRecord, number.value_or(-1));
}

template<typename View, typename ChartWindow>
void TForm1::readRecord(ChartWindow &window, const QString &status,
                        session::ReadResult<View> (session::InstrumentSession::*read)(int), int memoryNumber)
{
    setEnabled(false);
    setStatus(status);
    window.show();
    session::ReadResult<View> view;
    if (memoryNumber >= 0) {
        // As whileBusy() does; GCC 12's AddressSanitizer misreads a lambda
        // there that calls through the member pointer.
        const OverrideCursor busy(Qt::WaitCursor);
        view = (m_session.*read)(memoryNumber);
    }
    setStatus(QString());
    if (view) {
        window.showRecord(*view, view.answer);
        ComboBox1->setEnabled(true);
        window.SetFocus();
    }
    // After a failed read the chart window keeps the record it showed.
    setEnabled(true);
    if (view)
        ComboBox1->setFocus();
    updateSaveAll();
}

}
