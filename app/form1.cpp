/*
 * Drives the instrument from the main window over one serial link: find it, switch it to SAT or
 * TV, read its directory into the list, then read the picked record, decode it and hand it to a
 * chart window. The handlers wait inside themselves while events still arrive, so they ask the
 * link about a running search or exchange before they start their own. SatMode selects the timing
 * and the decoder. An exchange starts with ComBufPointer at 0 and leaves its answer in
 * link.response(). A failed directory read ends the process; a failed record read returns to the
 * window.
 */
#include "app/form1.h"

#include "app/banner.h"
#include "protocol/directory.h"
#include "windows/fonts.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>

namespace {

// The parent owns the panel. Without the automatic fill the silver Window colour would not be
// painted, and child widgets take the palette over from here.
QFrame *silverPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    // The default disabled text is all but invisible on silver.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    panel->setPalette(pal);
    return panel;
}

}

TForm1::TForm1(std::unique_ptr<serial::Port> port, QWidget *parent)
    : QMainWindow(parent)
    , link(std::move(port))
{
    link.setMessageSink([](const QString &text) { messageBox(text); });
    buildWindow();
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
    setFont(pixelFont(11));

    MainMenu1 = menuBar();
    Update1 = MainMenu1->addAction(QStringLiteral("&Update"));
    Comport1 = MainMenu1->addMenu(QStringLiteral("Comport"));
    Search1 = Comport1->addAction(QStringLiteral("Search"));
    connect(Update1, &QAction::triggered, this, &TForm1::Update1Click);
    connect(Search1, &QAction::triggered, this, &TForm1::Search1Click);

    Panel1 = silverPanel(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setFixedSize(365, 192);
    setCentralWidget(Panel1);
    // The window takes its size from the fixed panel and the menu bar, and the user cannot resize
    // it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Panel2 = silverPanel(Panel1);
    Panel2->setGeometry(1, 1, 363, 56);
    Image1 = new QLabel(Panel2);
    Image1->setGeometry(8, 3, 353, 50);
    Image1->setPixmap(bannerPixmap(devicePixelRatioF()));

    Label1 = new QLabel(QStringLiteral("Instrumentmode:"), Panel1);
    Label1->setGeometry(40, 72, 137, 20);
    Label1->setFont(pixelFont(16, true));
    fitText(Label1);
    Label2 = new QLabel(Panel1);
    Label2->setGeometry(187, 72, 6, 20);
    Label2->setFont(pixelFont(16, true));

    RadioButton1 = new QRadioButton(QStringLiteral("SAT"), Panel1);
    RadioButton1->setGeometry(200, 64, 113, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("TV"), Panel1);
    RadioButton2->setGeometry(200, 89, 97, 15);
    // clicked is emitted for the user's clicks and not for setChecked, so the setChecked calls in
    // the handlers and in restoreModeButtons start no further mode change.
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);

    Label5 = new QLabel(QStringLiteral("Select a memoryposition to view."), Panel1);
    Label5->setGeometry(8, 128, 235, 16);
    Label5->setFont(pixelFont(15, true, true));
    fitText(Label5);

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setEditable(true);
    // Keeps typed text out of the list. The entries stay those of the directory read, which
    // fetchRecord turns back into position numbers.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(256, 128, 57, 21);
    ComboBox1->setEnabled(false);
    // Only a pick from the list reads a record: an edited text selects no entry.
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);

    Panel3 = new QLabel(QStringLiteral("Select instrumentmode."), Panel1);
    Panel3->setAutoFillBackground(true);
    Panel3->setPalette(Panel2->palette());
    Panel3->setAlignment(Qt::AlignCenter);
    // y is 192 - 1 - 32 = 159, so the 32 rows of the status line end just above the panel's one
    // pixel frame at the bottom.
    Panel3->setGeometry(1, 192 - 1 - 32, 363, 32);

    setWindowIcon(applicationIcon());
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, ComboBox1);
}

// Until this has run both pointers are null and ComboBox1Change ignores picks. The windows are not
// owned here and must last as long as records can be picked.
void TForm1::setChartWindows(TForm2 *form2, TForm4 *form4)
{
    m_form2 = form2;
    m_form4 = form4;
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
    ListLoaded = false;
    // Shown and painted first, because FindInstrument returns only when the search is over and its
    // progress appears in the status line.
    show();
    QCoreApplication::processEvents();
    FindInstrument();
}

// Waits closeMs with the port still open and then closes it. Without an open port there is nothing
// to wait for.
void TForm1::FormDestroy()
{
    if (!link.portOpen())
        return;
    link.Delay(serial::fixedWaits().closeMs);
    link.closePort();
}

void TForm1::FindInstrument()
{
    const auto result = link.findInstrument([this](int n) {
        setStatus(QString::asprintf("Searching for instrument on COM%d...", n));
    });
    const bool found = result == serial::Link::SearchResult::Found;
    switch (result) {
    case serial::Link::SearchResult::Found:
        setStatus(QStringLiteral("Instrument found, select instrumentmode."));
        break;
    case serial::Link::SearchResult::NotFound:
        setStatus(QStringLiteral("instrument not found..."));
        break;
    case serial::Link::SearchResult::NoPort:
        setStatus(QStringLiteral("No comport available..."));
        break;
    }
    // All three follow this result, so a repeated search that fails also switches off what an
    // earlier one had switched on.
    RadioButton1->setEnabled(found);
    RadioButton2->setEnabled(found);
    Update1->setEnabled(found);
}

void TForm1::Search1Click()
{
    // A search picked while one runs would close the port the first is probing.
    if (link.searching())
        return;
    FindInstrument();
    if (!link.portOpen())
        return;
    // With a mode already chosen the search goes straight on to read the directory again.
    // Otherwise the user has to pick a mode first, as the status line asks.
    if (!RadioButton1->isChecked() && !RadioButton2->isChecked())
        return;
    // Nothing in this class switches the menu on again, so no further search can be picked from
    // here on.
    setComportEnabled(false);
    Update1->setEnabled(true);
    link.Delay(serial::fixedWaits().settleMs);
    link.ComBufPointer = 0;
    clickUpdate1();
}

void TForm1::setComportEnabled(bool enabled)
{
    // A menu re-enables its action whenever its own enabled state follows the
    // window's, so the menu itself is disabled as well.
    Comport1->setEnabled(enabled);
    Comport1->menuAction()->setEnabled(enabled);
}

// Going through the action keeps its enabled state in force: when SAT is picked with the port
// closed, RadioButton1Click disables Update and no read follows.
void TForm1::clickUpdate1()
{
    if (Update1->isEnabled())
        Update1->trigger();
}

// True leaves the response in the link for the caller to decode. The box on failure depends on
// ListLoaded: the TV directory read clears it first, so that its failure shows just the message of
// failDirectoryRead. The window is enabled again here because a caller may have disabled it.
bool TForm1::ExchangeCommand(const serial::TimingProfile &profile, const QByteArray &command, int expectedLength)
{
    if (link.exchange(profile, command, expectedLength))
        return true;
    if (ListLoaded)
        messageBox(QString::fromLatin1(profile.failureMessage));
    link.ComBufPointer = 0;
    setStatus(QString());
    setEnabled(true);
    return false;
}

// Qt has already checked the clicked button when its handler runs. This puts both buttons back to
// m_modeChoice after a refused click; with 0 neither stays checked.
void TForm1::restoreModeButtons()
{
    // Auto-exclusive buttons cannot be unchecked one by one.
    for (QRadioButton *b : {RadioButton1, RadioButton2}) {
        b->setAutoExclusive(false);
        b->setChecked((b == RadioButton1 && m_modeChoice == 1) || (b == RadioButton2 && m_modeChoice == 2));
        b->setAutoExclusive(true);
    }
}

void TForm1::RadioButton1Click()
{
    if (m_modeChoice == 1)
        return;
    if (link.searching() || link.exchanging()) {
        restoreModeButtons();
        return;
    }
    m_modeChoice = 1;
    RadioButton2->setChecked(false);
    RadioButton1->setChecked(true);
    ComboBox1->setEnabled(false);
    // The Delay calls below let events in, so the buttons go off before the first of them.
    // Otherwise a click on the other mode could start a second change in the middle of this one.
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    SatMode = true;
    setStatus(QStringLiteral("Changing mode..."));
    link.ComBufPointer = 0;
    // The count leaves out the terminating zero: r, S and the carriage return make 3.
    link.SendBytes("rS\r", 3);
    link.Delay(serial::fixedWaits().satSwitchMs);
    sp_XYLine1.Clear();
    if (link.portOpen()) {
        link.SendBytes("\r", 1);
        setComportEnabled(false);
    } else {
        Update1->setEnabled(false);
    }
    link.Delay(serial::fixedWaits().settleMs);
    setEnabled(true);
    link.ComBufPointer = 0;
    clickUpdate1();
    // The action calls Update1Click directly, so the buttons come back after the directory read
    // has returned. A failed read ends the program before this point.
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
}

void TForm1::RadioButton2Click()
{
    if (m_modeChoice == 2)
        return;
    if (link.searching() || link.exchanging()) {
        restoreModeButtons();
        return;
    }
    m_modeChoice = 2;
    ComboBox1->setEnabled(false);
    RadioButton1->setChecked(false);
    RadioButton2->setChecked(true);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    setStatus(QStringLiteral("Changing mode..."));
    SatMode = false;
    link.ComBufPointer = 0;
    link.SendBytes("rT\r", 3);
    // The two waits add up, so a tvSwitchMs of 100 would pause for 200 ms in all.
    link.Delay(serial::fixedWaits().tvSwitchMs);
    link.Delay(serial::fixedWaits().tvSwitchMs);
    sp_XYLine1.Clear();
    link.SendBytes("\r", 1);
    link.SendBytes("PW0\r", 4);
    link.Delay(serial::fixedWaits().settleMs);
    link.ComBufPointer = 0;
    clickUpdate1();
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
}

void TForm1::Update1Click()
{
    // Only one exchange at a time; a search owns the port while it runs.
    if (link.exchanging() || link.searching())
        return;
    if (SatMode) {
        setStatus(QStringLiteral("Reading SAT-mode..."));
        ComboBox1->clear();
        link.ComBufPointer = 0;
        if (!ExchangeCommand(serial::SatTiming, protocol::DirectoryCommand, protocol::DirectoryLength))
            failDirectoryRead();
    } else {
        ListLoaded = false;
        show();
        QCoreApplication::processEvents();
        // The TV read locks the whole window while it waits; the SAT read above leaves it enabled,
        // which is why ComboBox1Change has to check for a running exchange.
        setEnabled(false);
        setStatus(QStringLiteral("Reading TV-mode..."));
        ComboBox1->clear();
        link.ComBufPointer = 0;
        if (!ExchangeCommand(serial::TvTiming, protocol::DirectoryCommand, protocol::DirectoryLength))
            failDirectoryRead();
    }
    // Reached only after a successful exchange, since failDirectoryRead does not return. For the
    // same reason occupied holds a value after the check below.
    const auto occupied = protocol::parseDirectory(link.response());
    if (!occupied)
        failDirectoryRead();
    for (int position : *occupied)
        ComboBox1->addItem(protocol::directoryEntryText(position));
    setStatus(QString());
    // Selecting by code does not emit activated, so the first entry is shown without its record
    // being read. With no positions the list stays empty and nothing is selected.
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    setEnabled(true);
    // From now on ExchangeCommand shows its own message when an exchange fails.
    ListLoaded = true;
    ComboBox1->setEnabled(true);
    // Disabling the controls took the keyboard focus; the list is what comes next.
    ComboBox1->setFocus();
}

void TForm1::failDirectoryRead()
{
    setStatus(QString());
    messageBox(QStringLiteral("ERROR Reading instrument...\r\nPlease check connection."));
    endProgramNow();
}

void TForm1::endProgramNow()
{
    link.closePort();
    // _Exit need not write out buffered output, so all open output streams are flushed by hand.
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
    if (link.waiting()) {
        // This wait runs nested inside the one that was interrupted. endProgramNow does not
        // return, so the interrupted handler never resumes.
        FormDestroy();
        endProgramNow();
    }
    QMainWindow::closeEvent(event);
}

void TForm1::ComboBox1Change()
{
    // An edited text selects no entry, and only one exchange runs at a time:
    // the SAT directory read leaves the list usable while it waits.
    const int itemIndex = ComboBox1->currentIndex();
    if (itemIndex < 0 || link.exchanging() || link.searching() || !m_form2 || !m_form4)
        return;
    if (SatMode)
        readSatRecord(itemIndex);
    else
        readTvRecord(itemIndex);
}

void TForm1::recordReadFailed(const serial::TimingProfile &profile)
{
    // A response that does not decode is a failed read, as a missing one is.
    messageBox(QString::fromLatin1(profile.failureMessage));
    setStatus(QString());
    setEnabled(true);
}

// Shows the chart window before the exchange, then takes the position number back from the entry's
// text. True leaves the main window disabled and the status text standing, for the caller to undo
// once the record is decoded or refused. False, for a text without a number or a failed exchange,
// has already undone both.
bool TForm1::fetchRecord(int itemIndex, const serial::TimingProfile &profile, const QString &status, QWidget *window)
{
    setEnabled(false);
    setStatus(status);
    window->show();
    link.ComBufPointer = 0;
    const std::optional<int> number = protocol::memoryNumber(ComboBox1->itemText(itemIndex));
    if (number) {
        MemoryNumber = *number;
        if (ExchangeCommand(profile, protocol::recordCommand(MemoryNumber), protocol::RecordLength))
            return true;
    }
    setStatus(QString());
    setEnabled(true);
    return false;
}

void TForm1::readSatRecord(int itemIndex)
{
    if (!fetchRecord(itemIndex, serial::SatTiming, QStringLiteral("Reading instrument..."), m_form2))
        return;
    const std::optional<protocol::SatRecord> record = protocol::decodeSatRecord(link.response());
    if (!record) {
        recordReadFailed(serial::SatTiming);
        return;
    }
    // Stored only after a successful decode, so a failed read keeps the fields and arrays of the
    // previous record. MemoryNumber has by then already moved to the new position.
    SatFields = *record;
    FreqValues = record->FreqValues;
    LevelValues = record->LevelValues;
    presentSatRecord();
}

void TForm1::presentSatRecord()
{
    m_form2->sp_XYPlotSpec->TopAxis()->setCaption(protocol::satCaption(MemoryNumber, SatFields));
    sp_XYLine1.Clear();
    // Levels go in as x and frequencies as y, the reverse of the TV chart. That is why the marker
    // search below compares GetY with a frequency.
    sp_XYLine1.AddXYArrays(LevelValues.data(), FreqValues.data(), protocol::PointCount);
    setStatus(QString());
    ComboBox1->setEnabled(true);
    m_form2->SetFocus();
    // A disabled window's list cannot take the focus, so enabling comes before
    // ComboBox1->setFocus().
    setEnabled(true);
    ComboBox1->setFocus();
    const protocol::SatReadouts readouts = protocol::satReadouts(SatFields);
    m_form2->Label4->setText(readouts.start);
    m_form2->Label5->setText(readouts.stop);
    m_form2->Label6->setText(readouts.span);
    m_form2->Label8->setText(readouts.marker);
    const double marker = protocol::markerPosition(SatFields);
    m_form2->sp_LineMarker1->setPosition(marker);
    QScrollBar *scroll = m_form2->ScrollBar1;
    // Setting the range gives a scroll bar back that "Cursor" off had taken.
    scroll->setEnabled(true);
    scroll->setMinimum(0);
    scroll->setMaximum(protocol::PointCount - 1);
    // The position that remains when no point matches the marker exactly. With matches at points
    // 100 and 101 the loop would leave it at 101.
    scroll->setValue(0);
    // The last point whose frequency is exactly the marker's wins; point 247 is
    // never compared.
    for (int u = 0; u < protocol::PointCount - 1; ++u) {
        if (sp_XYLine1.GetY(u) == marker)
            scroll->setValue(u);
    }
}

// Takes the same course as readSatRecord, but with frequency along x and no readouts, marker or
// scroll bar to fill. The line belongs to m_form4 here, while the SAT line is a member of this
// window.
void TForm1::readTvRecord(int itemIndex)
{
    if (!fetchRecord(itemIndex, serial::TvTiming, QStringLiteral("Retrieving data from instrument"), m_form4))
        return;
    const std::optional<protocol::TvRecord> record = protocol::decodeTvRecord(link.response());
    if (!record) {
        recordReadFailed(serial::TvTiming);
        return;
    }
    TvFields = *record;
    FreqValues = record->FreqValues;
    LevelValues = record->LevelValues;
    m_form4->sp_XYPlotSpec1->BottomAxis()->setCaption(protocol::tvCaption(MemoryNumber, TvFields));
    m_form4->sp_XYLine1->Clear();
    m_form4->sp_XYLine1->AddXYArrays(FreqValues.data(), LevelValues.data(), protocol::PointCount);
    setStatus(QString());
    ComboBox1->setEnabled(true);
    m_form4->SetFocus();
    setEnabled(true);
    ComboBox1->setFocus();
}
