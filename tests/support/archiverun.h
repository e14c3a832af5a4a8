#pragma once

#include "support/child.h"
#include "support/scripteddialogs.h"
#include "windows/form1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProgressDialog>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

// What the user saw while an archive ran.
struct Watched
{
    QStringList labels;
    bool mainWindowEnabled = false;
};

// Starts the archive with its shortcut, as the user does; `during` is called
// every 5 ms while it runs, with its progress dialog once that is up.
inline Watched runArchive(windows::TForm1 &f, const std::function<void(QProgressDialog *)> &during = {})
{
    f.activateWindow();
    if (!QTest::qWaitForWindowActive(&f))
        qFatal("the main window does not become active");
    Watched watched;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (progress) {
            if (watched.labels.isEmpty() || watched.labels.last() != progress->labelText())
                watched.labels << progress->labelText();
            watched.mainWindowEnabled |= f.isEnabled();
        }
        if (during)
            during(progress);
    });
    poll.start(5);
    QTest::keyClick(child<QComboBox>(&f, "ComboBox1"), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    return watched;
}

// Why a box `width` wide has no room for its bold title beside the title bar's
// icon and buttons; empty when it has.
inline QString roomForTitle(const QString &title, int width)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (width >= QFontMetrics(bold).horizontalAdvance(title) + 4 * titleBar)
        return QString();
    return QStringLiteral("%1 wide, title bar %2").arg(width).arg(titleBar);
}

// The one folder in `parent`, which was empty before the archive.
inline QString onlyFolder(const QString &parent)
{
    const QStringList made = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return made.size() == 1 ? QDir(parent).filePath(made.first()) : QString();
}
