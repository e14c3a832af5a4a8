/*
 * Wraps the delivery of events in a catch for everything, so that an exception from a handler
 * becomes a message and the event counts as not handled.
 */
#include "app/application.h"

#include <exception>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        m_messages->message(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        m_messages->message(QStringLiteral("Unknown error."));
    }
    return false;
}
