/*
 * Composes a tooltip from a menu's actions and recomposes it whenever the menu reports a change to
 * them. The follower is a child of the menu and goes with it, while its QPointer to the area lets
 * the area be destroyed first.
 */
#include "windows/menutip.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>

namespace windows {

QString contextMenuTip(const QList<QAction *> &commands)
{
    QStringList lines{QStringLiteral("Right-click for:")};
    for (const QAction *action : commands) {
        if (action->isSeparator())
            continue;
        QString line = action->text();
        // An action "Save" with the shortcut Ctrl+S gives "Save (Ctrl+S)", in the platform's
        // notation; without a shortcut the text stands alone.
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
        lines << line;
    }
    return lines.join(u'\n');
}

void showMenuInToolTip(QWidget *area, QMenu *menu)
{
    class Follower : public QObject
    {
    public:
        Follower(QWidget *area, QMenu *menu)
            : QObject(menu)
            , m_area(area)
        {
            menu->installEventFilter(this);
            m_area->setToolTip(contextMenuTip(menu->actions()));
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The menu's list holds the change already when its events arrive.
            const QEvent::Type type = event->type();
            if (m_area
                && (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged))
                m_area->setToolTip(contextMenuTip(static_cast<QMenu *>(watched)->actions()));
            // The filter only watches; returning true would keep these events from the menu
            // itself.
            return false;
        }

    private:
        QPointer<QWidget> m_area;
    };
    new Follower(area, menu);
}

}
