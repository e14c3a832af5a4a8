#pragma once

#include "jobs/steppedjob.h"

#include <QString>

#include <memory>

class QProgressDialog;

namespace windows {

// The program's progress box of a long job while it lives: modal, shown at
// once, wide enough for its title, telling the job's progress; its Cancel
// cancels the job.
class ProgressBox
{
public:
    ProgressBox(jobs::SteppedJob &job, const QString &title);
    ~ProgressBox();
    ProgressBox(const ProgressBox &) = delete;
    ProgressBox &operator=(const ProgressBox &) = delete;

private:
    std::unique_ptr<QProgressDialog> m_box;
};

// Runs `job` to its end behind its progress box, titled `title`.
template<typename Result>
Result runWithProgressBox(jobs::Job<Result> &job, const QString &title)
{
    const ProgressBox box(job, title);
    return job.run();
}

}
