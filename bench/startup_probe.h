#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

// Reports the first paint of a top-level window on stdout and ends the process
// there, so that a start-up benchmark can time process start to first paint.
class FirstPaintProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            std::printf("PAINTED\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};
