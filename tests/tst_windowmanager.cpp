#include "support/archivefixture.h"
#include "support/boxrecorder.h"
#include "support/child.h"
#ifndef Q_OS_WIN
#include "support/desktop.h"
#endif
#include "support/offline.h"
#include "support/scripteddialogs.h"
#include "windows/archivewindow.h"
#include "windows/form2.h"
#include "windows/form4.h"
#include "windows/messagebox.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifndef Q_OS_WIN
Desktop *desktop = nullptr;

// The title that a window gives the window manager, or nothing when it cannot be read.
std::optional<QString> titleOf(const QWidget &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("-notype"),
                 QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return std::nullopt;
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("^_NET_WM_NAME = \"(.*)\"$"))
                                              .match(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed());
    if (!title.hasMatch())
        return std::nullopt;
    return title.captured(1);
}
#else
// Windows draws the frame and title bar itself (under Wine, Wine's user32 does).
std::optional<QString> titleOf(const QWidget &window)
{
    wchar_t title[256];
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextW(reinterpret_cast<HWND>(window.winId()), title, 256);
    if (length == 0 && GetLastError() != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(title, length);
}
#endif

// A window's outside, the frame included: on Windows its window rectangle, as
// Windows sizes and places it (with the borders that Windows 10 and later leave
// invisible, which Qt's frame geometry leaves out).
QRect outside(const QWidget &window)
{
#ifdef Q_OS_WIN
    RECT r;
    if (!GetWindowRect(reinterpret_cast<HWND>(window.winId()), &r))
        return {};
    const qreal ratio = window.devicePixelRatioF();
    return QRectF(QPointF(r.left, r.top) / ratio, QPointF(r.right, r.bottom) / ratio).toRect();
#else
    return window.frameGeometry();
#endif
}

}

class TestWindowManager : public QObject
{
    Q_OBJECT

    static std::unique_ptr<QWidget> chartWindow(const QString &caption, BoxRecorder &boxes, ScriptedDialogs &dialogs)
    {
        std::unique_ptr<QWidget> form;
        if (caption == QLatin1String("TV"))
            form = std::make_unique<windows::TForm4>(boxes, dialogs);
        else
            form = std::make_unique<windows::TForm2>(boxes, dialogs);
        if (form->windowTitle() != caption)
            qFatal("no window %s", qPrintable(caption));
        return form;
    }

    // Shown, with the window manager's frame around it.
    static bool framed(QWidget &form)
    {
        form.show();
        return QTest::qWaitForWindowExposed(&form)
            && QTest::qWaitFor([&] { return outside(form).size() != form.size(); });
    }

private slots:
    void init()
    {
#ifndef Q_OS_WIN
        if (!desktop->missing().isEmpty())
            QSKIP(qPrintable(desktop->missing()));
        QVERIFY2(desktop->failure().isEmpty(), qPrintable(desktop->failure()));
#endif
    }

    // The program's boxes have no caption; Qt would title a window without one with the
    // program's name, so a notice box is titled with a blank that the title bar shows as
    // nothing.
    void boxCaptionInTheTitleBar_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("titleBar");
        QTest::newRow("a notice, without caption") << QString() << QString();
        QTest::newRow("the help, with the program's title") << "QuorvanColor" << "QuorvanColor";
    }

    void boxCaptionInTheTitleBar()
    {
        QFETCH(QString, caption);
        QFETCH(QString, titleBar);
#ifndef Q_OS_WIN
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xprop (Debian: x11-utils)");
#endif
        std::optional<QString> title;
        bool shown = false;
        QTimer watch;
        const QDeadlineTimer deadline(10000);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->windowHandle()->isExposed();
            if (!shown && !deadline.hasExpired())
                return;
            watch.stop();
            if (shown)
                title = titleOf(*box);
            box->button(QMessageBox::Ok)->click();
        });
        watch.start(20);
        windows::MessageBoxes boxes;
        boxes.message(QStringLiteral("Graph is copied to clipboard..."), caption);
        QVERIFY(shown);
        QVERIFY(title);
        QCOMPARE(title->trimmed(), titleBar);
    }

    // The chart windows' outer sizes take the frame in, also when a window is shown
    // again after its close button hid it; "TV" stands where it was designed to.
    void outerSizeWithTheFrame_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("Spec-Memory, where the system puts it") << "Spec-Memory" << QSize(610, 500) << false << QPoint();
        QTest::newRow("TV") << "TV" << QSize(632, 463) << true << QPoint(235, 285);
    }

    void outerSizeWithTheFrame()
    {
        QFETCH(QString, caption);
        QFETCH(QSize, outer);
        QFETCH(bool, placed);
        QFETCH(QPoint, topLeft);
        BoxRecorder boxes;
        ScriptedDialogs dialogs;
        const std::unique_ptr<QWidget> form = chartWindow(caption, boxes, dialogs);
        for (const char *showing : {"first shown", "shown again"}) {
            QVERIFY2(framed(*form), showing);
            if (placed)
                QTRY_COMPARE(outside(*form), QRect(topLeft, outer));
            else
                QTRY_COMPARE(outside(*form).size(), outer);
            QVERIFY2(form->size().width() < outer.width() && form->size().height() < outer.height(), showing);
            form->close();
            QTRY_VERIFY(!form->windowHandle()->isExposed());
        }
        QVERIFY(boxes.texts.isEmpty());
    }

    // The chart panel of "Spec-Memory" is the outer width less 130, the frame included.
    void chartPanelWithTheFrame_data()
    {
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("as designed") << 0 << 480;
        QTest::newRow("800") << 800 << 670;
    }

    void chartPanelWithTheFrame()
    {
        QFETCH(int, outerWidth);
        QFETCH(int, panelWidth);
        BoxRecorder boxes;
        ScriptedDialogs dialogs;
        const std::unique_ptr<QWidget> form = chartWindow(QStringLiteral("Spec-Memory"), boxes, dialogs);
        QVERIFY(framed(*form));
        if (outerWidth > 0) {
            form->resize(outerWidth - (outside(*form).width() - form->width()), form->height());
            QTRY_COMPARE(outside(*form).width(), outerWidth);
        }
        QTRY_COMPARE(child<QFrame>(form.get(), "Panel2")->width(), panelWidth);
    }

    // A panel along the bottom of the screen, as a desktop's task bar: the window
    // manager leaves the rest to the windows, and each window opens there, moved
    // and if need be made smaller so that none of it lies under the panel.
    void windowsAboveAPanel()
    {
#ifdef Q_OS_WIN
        QSKIP("the panel here is X11's, its strip reserved through _NET_WM_STRUT_PARTIAL");
#endif
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xprop (Debian: x11-utils)");
        QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry(), QRect(0, 0, 1280, 1024));
        QWidget panel;
        panel.setWindowTitle(QStringLiteral("panel"));
        panel.setGeometry(0, 1024 - 450, 1280, 450);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // _NET_WM_STRUT_PARTIAL: 450 pixels at the bottom, across the whole width.
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(panel.winId()), QStringLiteral("-f"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), QStringLiteral("-set"),
                     QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                     QStringLiteral("0, 0, 0, 450, 0, 0, 0, 0, 0, 0, 0, 1279")});
        QVERIFY(xprop.waitForFinished(10000) && xprop.exitCode() == 0);
        QTRY_COMPARE(screen->availableGeometry(), QRect(0, 0, 1280, 574));

        OfflineWindows w;
        QVERIFY(framed(w.form4));
        // "TV" keeps its left edge and rises just enough.
        QTRY_COMPARE(w.form4.frameGeometry(), QRect(235, 111, 632, 463));
        QTemporaryDir dir;
        writeArchive(dir.path(), protocol::Mode::Sat, fixturePositions({1, 2}));
        windows::ArchiveWindow *archive
            = windows::ArchiveWindow::open(dir.path(), &w.form1, {w.dialogs, w.boxes, w.form2, w.form4});
        QVERIFY(archive);
        QVERIFY(framed(*archive));
        QTRY_COMPARE(archive->frameGeometry().size(), QSize(1000, 574));
        for (QWidget *window : {static_cast<QWidget *>(&w.form1), static_cast<QWidget *>(&w.form2),
                                static_cast<QWidget *>(&w.form4), static_cast<QWidget *>(archive)}) {
            QVERIFY(framed(*window));
            QTRY_VERIFY2(screen->availableGeometry().contains(window->frameGeometry()),
                         qPrintable(window->windowTitle()));
        }
        panel.close();
        QTRY_COMPARE(screen->availableGeometry(), QRect(0, 0, 1280, 1024));
    }
};

int main(int argc, char **argv)
{
#ifndef Q_OS_WIN
    Desktop framing;
    desktop = &framing;
    if (framing.running()) {
        qputenv("DISPLAY", framing.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The desktop has no session bus; D-Bus would try to launch one for the display.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
#endif
    QApplication app(argc, argv);
    TestWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowmanager.moc"
