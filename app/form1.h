#pragma once

#include "chart/xyplot.h"
#include "protocol/record.h"
#include "serial/link.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QRadioButton;
class TForm2;
class TForm4;

// The main window: mode buttons, memory list, status line and menus. It owns
// the serial link and everything the link and the instrument protocol share.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // A null port gives the Qt serial port; tests pass their own.
    explicit TForm1(std::unique_ptr<serial::Port> port = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    // The chart windows are created after the first search.
    void setChartWindows(TForm2 *form2, TForm4 *form4);

    serial::Link link;

    QMenuBar *MainMenu1;
    Tsp_XYLine sp_XYLine1;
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

    bool ListLoaded = false;
    bool SatMode = false;
    // The decoded fields of the last record read in each mode.
    protocol::SatRecord SatFields;
    protocol::TvRecord TvFields;
    int MemoryNumber = 0;
    std::array<double, protocol::TraceSize> FreqValues{};
    std::array<double, protocol::TraceSize> LevelValues{};

    void FormCreate();
    void FindInstrument();
    bool ExchangeCommand(const serial::TimingProfile &profile, const QByteArray &command, int expectedLength);

    QString status() const;
    void setStatus(const QString &text);
    // The selected mode button, 0 while none is.
    int modeChoice() const { return m_modeChoice; }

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
    [[noreturn]] void endProgramNow();
    void buildWindow();
    void clickUpdate1();
    void setComportEnabled(bool enabled);
    void restoreModeButtons();
    [[noreturn]] void failDirectoryRead();
    // The steps both modes share up to the exchange; true with the response read.
    bool fetchRecord(int itemIndex, const serial::TimingProfile &profile, const QString &status, QWidget *window);
    void readSatRecord(int itemIndex);
    void readTvRecord(int itemIndex);
    void presentSatRecord();
    void recordReadFailed(const serial::TimingProfile &profile);

    TForm2 *m_form2 = nullptr;
    TForm4 *m_form4 = nullptr;
    int m_modeChoice = 0;
};
