#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace jobs {

// How far a job has come: the steps done of all there are, and what its
// progress box says meanwhile.
struct Progress
{
    int done = 0;
    int total = 0;
    QString text;
};

// A long job cut into steps, each run in a pass of the event loop of its own,
// so that the windows stay served while it runs. A step may add further steps;
// a cancel ends the job before its next step.
class SteppedJob : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void()>;

    explicit SteppedJob(QObject *parent = nullptr);
    ~SteppedJob() override;

    // Adds a step after those there are.
    void addStep(Step step);
    // Adds a step that runs `work` in a thread of its own, while this thread
    // serves its event loop without user input: timers and painting go on,
    // clicks and keys wait until it is done. `work` touches nothing but its
    // own data meanwhile.
    void addStepOffThread(Step work);
    // Drops the steps not run yet.
    void clearSteps();
    bool hasSteps() const { return !m_steps.isEmpty(); }

    // Tells the progress so far, then runs the steps until none is left or the
    // job is cancelled, and returns then.
    void runSteps();
    // Runs them from the event loop, returning at once; finished() says when none is left.
    void start();
    // Runs the steps left now, one after the other, cancelled or not.
    void finishSteps();

    // Ends the job before its next step.
    virtual void cancel();
    bool isCancelled() const { return m_cancelled; }

    const Progress &progress() const { return m_progress; }

signals:
    void progressChanged(const jobs::Progress &progress);
    // The steps are over: none is left, or the job was cancelled.
    void finished();

protected:
    void setProgress(const Progress &progress);

private:
    struct Entry
    {
        Step step;
        bool offThread = false;
    };

    void nextStep();
    static void run(const Entry &entry);

    QList<Entry> m_steps;
    QTimer m_pass;
    bool m_cancelled = false;
    Progress m_progress;
};

// A stepped job that comes to a result.
template<typename Result>
class Job : public SteppedJob
{
public:
    using SteppedJob::SteppedJob;

    // Runs the job to its end and gives what came of it.
    Result run()
    {
        runSteps();
        return result();
    }

protected:
    // What came of the job once its steps are over, all of them run or not.
    virtual Result result() = 0;
};

// Runs `work` as the one step of a job, in a thread of its own (addStepOffThread()).
void runOffThread(const std::function<void()> &work);

}
