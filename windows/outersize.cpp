#include "windows/outersize.h"

#include "chart/xyplot.h"

#include <QEvent>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace windows {

namespace {

class OuterSize : public QObject
{
public:
    OuterSize(QWidget &window, QSize outer, std::optional<QPoint> position)
        : QObject(&window)
        , m_window(window)
        , m_outer(outer)
        , m_position(position)
    {
        apply();
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            if (m_window.size() == m_applied && frameOf(m_window) != m_frame)
                apply();
            deleteLater();
        }
        return false;
    }

private:
    void apply()
    {
        m_frame = frameOf(m_window);
        const QScreen *screen = m_window.screen();
        const QRect outer = screen
            ? onScreen(QRect(m_position.value_or(QPoint()), m_outer), screen->availableGeometry())
            : QRect(m_position.value_or(QPoint()), m_outer);
        m_applied = outer.size().shrunkBy(m_frame);
        // The inside goes where the frame leaves it; move() would take the frame that the
        // widget saw last, which may not be this one yet.
        if (m_position)
            m_window.setGeometry(QRect(outer.topLeft() + QPoint(m_frame.left(), m_frame.top()), m_applied));
        else
            m_window.resize(m_applied);
    }

    QWidget &m_window;
    QSize m_outer;
    std::optional<QPoint> m_position;
    QMargins m_frame;
    QSize m_applied;
};

}

QRect onScreen(const QRect &outer, const QRect &available)
{
    if (available.isEmpty())
        return outer;
    const QSize size = outer.size().boundedTo(available.size());
    const QPoint at(std::clamp(outer.left(), available.left(), available.left() + available.width() - size.width()),
                    std::clamp(outer.top(), available.top(), available.top() + available.height() - size.height()));
    return QRect(at, size);
}

QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!handle)
        return {};
#ifdef Q_OS_WIN
    // Windows' window rectangle, which sizes and places a window there, takes in the
    // borders that Windows 10 and later leave invisible; Qt's frame margins leave them out.
    const auto hwnd = reinterpret_cast<HWND>(handle->winId());
    RECT outside, inside;
    POINT origin{0, 0};
    if (!GetWindowRect(hwnd, &outside) || !GetClientRect(hwnd, &inside) || !ClientToScreen(hwnd, &origin))
        return handle->frameMargins();
    const qreal ratio = handle->devicePixelRatio();
    return QMargins(qRound((origin.x - outside.left) / ratio), qRound((origin.y - outside.top) / ratio),
                    qRound((outside.right - origin.x - inside.right) / ratio),
                    qRound((outside.bottom - origin.y - inside.bottom) / ratio));
#else
    return handle->frameMargins();
#endif
}

void setOuterSize(QWidget &window, QSize outer, std::optional<QPoint> position)
{
    // The platform's window, which knows the frame it gets.
    window.winId();
    new OuterSize(window, outer, position);
}

QSize laidOutChartSize(QWidget &window, const chart::Tsp_XYPlot &plot)
{
    // A window that has never been shown gets its layout only when it is drawn.
    if (!window.isVisible()) {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        window.render(&pixel);
    }
    return plot.size();
}

}
