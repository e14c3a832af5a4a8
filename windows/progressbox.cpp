#include "windows/progressbox.h"

#include <QFontMetrics>
#include <QProgressDialog>
#include <QStyle>

namespace windows {

ProgressBox::ProgressBox(jobs::SteppedJob &job, const QString &title)
    : m_box(std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, job.progress().total))
{
    QProgressDialog &box = *m_box;
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    // The box stays up at the job's end until the job takes it down.
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(0);
    // Window managers draw the title in bold beside the window's icon and
    // buttons; sized for its label alone, the box cut the title short.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    box.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + 5 * titleBar);
    QObject::connect(&box, &QProgressDialog::canceled, &job, &jobs::SteppedJob::cancel);
    QObject::connect(&job, &jobs::SteppedJob::progressChanged, &box, [&box](const jobs::Progress &progress) {
        box.setMaximum(progress.total);
        box.setLabelText(progress.text);
        box.setValue(progress.done);
    });
    box.show();
}

ProgressBox::~ProgressBox()
{
    m_box->hide();
}

}
