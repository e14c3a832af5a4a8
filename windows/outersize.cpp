/*
 * Gives a window the inner size that makes its outside match a wanted size, at once and, if need
 * be, again at its first show. A helper object, owned by the window, waits for that show as an
 * event filter and then removes itself.
 */
#include "windows/outersize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace windows {

namespace {

class OuterSize : public QObject
{
public:
    OuterSize(QWidget &window, QSize outer)
        : QObject(&window)
        , m_window(window)
        , m_outer(outer)
    {
        apply();
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            if (m_window.size() == m_applied)
                apply();
            // Deferred, because the object is still inside its own event filter here.
            deleteLater();
        }
        return false;
    }

private:
    void apply()
    {
        // An outside of 632 x 463 with margins of 4 left, right and below and 23 above gives an
        // inside of 624 x 436.
        m_applied = m_outer.shrunkBy(frameOf(m_window));
        m_window.resize(m_applied);
    }

    QWidget &m_window;
    QSize m_outer;
    QSize m_applied;
};

}

QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void setOuterSize(QWidget &window, QSize outer)
{
    // The platform's window, which knows the frame it gets.
    window.winId();
    new OuterSize(window, outer);
}

}
