/*
 * Works through a queue of steps, one per pass of the event loop: the timer fires, nextStep()
 * takes the first entry and runs it, then either arms the timer again or emits finished().
 * runSteps() waits for that signal in a loop of its own, while finishSteps() empties the same
 * queue without the timer.
 */
#include "jobs/steppedjob.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace jobs {

SteppedJob::SteppedJob(QObject *parent)
    : QObject(parent)
{
    // Single shot, so a step that serves the event loop itself does not set off the next one.
    m_pass.setSingleShot(true);
    m_pass.setInterval(0);
    connect(&m_pass, &QTimer::timeout, this, &SteppedJob::nextStep);
}

SteppedJob::~SteppedJob() = default;

void SteppedJob::addStep(Step step)
{
    m_steps.append({std::move(step), false});
}

void SteppedJob::addStepOffThread(Step work)
{
    m_steps.append({std::move(work), true});
}

void SteppedJob::clearSteps()
{
    m_pass.stop();
    m_steps.clear();
}

void SteppedJob::runSteps()
{
    // A modal progress box serves the event loop when it is told, so a cancel may come just now.
    emit progressChanged(m_progress);
    if (m_steps.isEmpty())
        return;
    QEventLoop loop;
    connect(this, &SteppedJob::finished, &loop, &QEventLoop::quit);
    start();
    loop.exec();
}

void SteppedJob::start()
{
    m_pass.start();
}

void SteppedJob::finishSteps()
{
    m_pass.stop();
    // Entries leave the queue before they run, so a step can append to it or clear it.
    while (!m_steps.isEmpty())
        run(m_steps.takeFirst());
}

void SteppedJob::cancel()
{
    m_cancelled = true;
}

void SteppedJob::setProgress(const Progress &progress)
{
    m_progress = progress;
    emit progressChanged(m_progress);
}

void SteppedJob::nextStep()
{
    if (m_cancelled)
        m_steps.clear();
    if (!m_steps.isEmpty())
        run(m_steps.takeFirst());
    if (m_steps.isEmpty())
        emit finished();
    else
        m_pass.start();
}

void SteppedJob::run(const Entry &entry)
{
    if (!entry.offThread) {
        entry.step();
        return;
    }
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(entry.step));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished() comes from the thread while it is still ending; the QThread may be destroyed only
    // after that.
    worker->wait();
}

void runOffThread(const std::function<void()> &work)
{
    SteppedJob job;
    job.addStepOffThread(work);
    job.finishSteps();
}

}
