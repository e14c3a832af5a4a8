#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class Tsp_XYLine;
class Tsp_XYPlot;

// The TV window: the record's levels over its frequencies; a click on the chart copies it.
class TForm4 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    // The window that "&Main" brings to the front.
    void setMainWindow(QWidget *form1);

    // After a record read: show the window again if the user closed it, and bring it to the front.
    void SetFocus();

    QMenuBar *MainMenu1;
    QAction *Copy1;
    QMenu *Window1;
    QAction *Main1;
    Tsp_XYPlot *sp_XYPlotSpec1;
    Tsp_XYLine *sp_XYLine1;
    QStatusBar *StatusBar1;

public slots:
    void sp_XYPlotSpec1Click();
    void Copy1Click();
    void Main1Click();

private:
    QPointer<QWidget> m_form1;
};
