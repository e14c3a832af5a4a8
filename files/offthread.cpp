/*
 * Starts a worker thread and holds the caller in a local event loop until that thread has
 * finished.
 */
#include "files/offthread.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace files {

void runOffThread(const std::function<void()> &work)
{
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(work));
    // The signal comes from the worker, so quit() is queued to the loop's thread and takes effect
    // once exec() runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

}
