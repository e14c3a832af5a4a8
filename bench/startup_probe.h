#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// An application that reports on stdout once a top-level window has been
// painted, its children and the flush to the screen included, and ends the
// process there, so that a start-up benchmark can time process start to the
// first complete picture of the window.
class FirstPaintApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && receiver->isWidgetType() && static_cast<QWidget *>(receiver)->isWindow())
            m_windowPainted = true;
        // A window paints before its children, all within the one event that
        // asked for the picture: the report waits until that event is done.
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (m_windowPainted && m_depth == 0) {
            std::printf("PAINTED\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return result;
    }

private:
    int m_depth = 0;
    bool m_windowPainted = false;
};
