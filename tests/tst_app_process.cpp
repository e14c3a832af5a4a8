#include "sim/simulatedinstrument.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <termios.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end in `environment`.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // Generous: a run waits for the real SAT switch, and a loaded machine runs it slowly.
    const bool ended = process.waitForStarted() && process.waitForFinished(240000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (result.exitCode == -1)
        result.err += process.errorString();
    return result;
}

// The test's environment with the settings kept in `config`, which is also the
// runtime folder where a running program listens for later starts.
QProcessEnvironment environmentWith(const QString &config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), config);
    return environment;
}

// Whether someone listens on the socket `path`.
bool listening(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(1000);
}

// The lines of the runner's output that name where a file dialog started.
QStringList dialogFolders(const QString &out)
{
    QStringList folders;
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(QLatin1String("FOLDER:")))
            folders << line.mid(7);
    }
    return folders;
}

// The devices that the process holds open.
QStringList openDevices(qint64 pid)
{
    QStringList devices;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(QLatin1String("/dev/")))
            devices << target;
    }
    return devices;
}

}

// What only a process of the program shows: its command line, the settings it
// keeps between runs.
class TestAppProcess : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // Without a display, as in a terminal of a machine without one.
        QTest::addColumn<bool>("noDisplay");
        QTest::addColumn<int>("exitCode");
        // What stdout and stderr begin with.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString program = QStringLiteral(QUORVAN_COLOR);
        const QString demo = QStringLiteral(QUORVAN_COLOR_DEMO);
        const QString usage = "Usage: " + program + " [options] [files...]\n";
        const QString demoUsage = "Usage: " + demo + " [options] [files...]\n";
        QTest::newRow("--help") << program << QStringList{"--help"} << false << 0 << usage << "";
        QTest::newRow("-h without a display") << program << QStringList{"-h"} << true << 0 << usage << "";
        QTest::newRow("--version") << program << QStringList{"--version"} << false << 0 << "quorvan-color 2.2.0\n"
                                   << "";
        QTest::newRow("-v after a file") << program << QStringList{"SAT-05.qcrec", "-v"} << false << 0
                                         << "quorvan-color 2.2.0\n"
                                         << "";
        QTest::newRow("unknown option") << program << QStringList{"--bogus", "SAT-05.qcrec"} << false << 2 << ""
                                        << "quorvan-color: Unknown option 'bogus'.\n\n" + usage;
        QTest::newRow("unknown option without a display") << program << QStringList{"--bogus"} << true << 2 << ""
                                                          << "quorvan-color: Unknown option 'bogus'.\n\n" + usage;
        QTest::newRow("--port without its device") << program << QStringList{"--port"} << false << 2 << ""
                                                   << "quorvan-color: Missing value after '--port'.\n\n" + usage;
        QTest::newRow("an empty --port") << program << QStringList{"--port="} << false << 2 << ""
                                         << "quorvan-color: The device after '--port' is empty.\n\n" + usage;
        // Qt's own options are the application's, not unknown.
        QTest::newRow("Qt's -platform before --version")
            << program << QStringList{"-platform", "offscreen", "--version"} << false << 0 << "quorvan-color 2.2.0\n"
            << "";
        QTest::newRow("demo --help") << demo << QStringList{"--help"} << false << 0 << demoUsage << "";
        QTest::newRow("demo --version") << demo << QStringList{"--version"} << true << 0 << "quorvan-color-demo 2.2.0\n"
                                        << "";
        QTest::newRow("demo takes no --port") << demo << QStringList{"--port", "/dev/rfcomm0"} << false << 2 << ""
                                              << "quorvan-color-demo: Unknown option 'port'.\n\n" + demoUsage;
    }

    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, noDisplay);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir config;
        QProcessEnvironment environment = environmentWith(config.path());
        if (noDisplay) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        const Run result = run(program, arguments, environment);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(out.isEmpty() ? result.out.isEmpty() : result.out.startsWith(out), qPrintable(result.out));
        QVERIFY2(err.isEmpty() ? result.err.isEmpty() : result.err.startsWith(err), qPrintable(result.err));
        if (out.startsWith(QLatin1String("Usage:"))) {
            // The help names the options and the files.
            QVERIFY(result.out.contains(QLatin1String("-h, --help")));
            QVERIFY(result.out.contains(QLatin1String("-v, --version")));
            QCOMPARE(result.out.contains(QLatin1String("--port <device>")), program.endsWith(QLatin1String("color")));
            QVERIFY(result.out.contains(QLatin1String("  files ")));
        }
        // Nothing was kept: the program never got as far as its windows.
        QCOMPARE(QDir(config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A meter behind a device that the port table does not name, found with
    // --port as COM1: probed first, and held open once it answered.
    void portTakesThePlaceOfCom1()
    {
        sim::SimulatedInstrument meter;
        QVERIFY(!meter.portName().isEmpty());
        QTemporaryDir config;
        QProcess program;
        program.setProcessEnvironment(environmentWith(config.path()));
        program.start(QStringLiteral(QUORVAN_COLOR), {QStringLiteral("--port"), meter.portName()});
        QVERIFY(program.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(meter.received(), QByteArray("\r"), 10000);
        // The probe waits 300 ms for the prompt; a port without a meter is closed after it.
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY2(openDevices(program.processId()).contains(meter.portName()),
                 qPrintable(openDevices(program.processId()).join(' ')));
        QCOMPARE(meter.received(), QByteArray("\r"));
        termios t{};
        QVERIFY(meter.readTerminalSettings(t));
        QCOMPARE(cfgetospeed(&t), speed_t(B57600));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(!program.readAllStandardError().contains("does not exist"), "a device that exists called missing");
    }

    // A device that does not exist is searched as a port without a meter, which the status
    // line tells as it tells any search that found none; standard error says what is wrong.
    void portThatDoesNotExist()
    {
        QTemporaryDir config;
        const QString device = config.filePath(QStringLiteral("missing/ttyQC0"));
        QProcess program;
        program.setProcessEnvironment(environmentWith(config.path()));
        program.start(QStringLiteral(QUORVAN_COLOR), {QStringLiteral("--port"), device});
        QVERIFY(program.waitForStarted());
        QByteArray err;
        const QByteArray said
            = "quorvan-color: The device " + QFile::encodeName(device) + " after '--port' does not exist.\n";
        QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains(said), 10000);
        // The program goes on, with its windows.
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // The folder used last is where every file dialog starts, in the next run
    // too; Qt's own dialogs, answered as a user would.
    void lastFolderKeptAcrossRuns()
    {
        QTemporaryDir config;
        QTemporaryDir first;
        QTemporaryDir second;
        for (const QTemporaryDir *dir : {&first, &second})
            QVERIFY(QFile::copy(QStringLiteral(QC_TEST_DATA "/SAT-05.qcrec"), dir->filePath("SAT-05.qcrec")));
        const QProcessEnvironment environment = environmentWith(config.path());
        // One line for each dialog, as "<caption>:<folder it started in>".
        const auto runner = [&environment](const QStringList &steps) {
            const Run result = run(QStringLiteral(APP_RUNNER), steps, environment);
            if (!result.out.contains(QLatin1String("\nDONE\n")))
                return QStringLiteral("no end, exit %1: %2 %3").arg(result.exitCode).arg(result.out, result.err);
            return dialogFolders(result.out).join(u'\n');
        };
        const auto everyDialogIn = [](const QString &folder) {
            return QStringList{"Open Saved Record:" + folder, "Save All Positions:" + folder,
                               "Save Picture As:" + folder, "Load Reference:" + folder, "Save Picture As:" + folder};
        };

        QCOMPARE(runner({"open:" + first.filePath("SAT-05.qcrec")}), "Open Saved Record:" + QDir::currentPath());
        QVERIFY(QFileInfo::exists(config.filePath("QuorvanColor/QuorvanColor.conf")));
        QCOMPARE(runner({"sat", "folders", "reference:" + second.filePath("SAT-05.qcrec")}),
                 (everyDialogIn(first.path()) << "Load Reference:" + first.path()).join(u'\n'));
        QCOMPARE(runner({"sat", "folders"}), everyDialogIn(second.path()).join(u'\n'));
    }

    // A record opened while the first search waits on the meter is shown, as
    // one opened after it.
    void recordOpenedDuringFirstSearch()
    {
        QTemporaryDir config;
        const Run result
            = run(QStringLiteral(APP_RUNNER), {QStringLiteral("open-while-searching:" QC_TEST_DATA "/SAT-05.qcrec")},
                  environmentWith(config.path()));
        QVERIFY2(result.out.contains(QLatin1String("\nDONE\n")), qPrintable(result.out + result.err));
        QVERIFY2(result.out.contains(QLatin1String("\nSEARCHING:Searching for instrument on COM1...:shown\n")),
                 qPrintable(result.out));
        QVERIFY2(result.out.contains(QLatin1String("\nSTATUS:instrument not found...\n")), qPrintable(result.out));
    }

    // A second start hands its file, named relative to its own folder, to the
    // program that runs and ends at once, without a search: the meter behind
    // its --port hears nothing. The first shows the record once its own first
    // search is over.
    void secondStartHandsItsFileOver()
    {
        QTemporaryDir config;
        const QProcessEnvironment environment = environmentWith(config.path());
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(APP_RUNNER), {QStringLiteral("one-program"), QStringLiteral("wait-record")});
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput()).startsWith("FIRST\n"), 10000);

        sim::SimulatedInstrument meter;
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(QStringLiteral(QC_TEST_DATA));
        second.start(QStringLiteral(QUORVAN_COLOR),
                     {QStringLiteral("--port"), meter.portName(), QStringLiteral("SAT-05.qcrec")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
        QCOMPARE(
            second.readAllStandardError(),
            QByteArray("quorvan-color: The files went to the program that runs already; '--port' is left unused.\n"));
        QTest::qWait(500);
        QCOMPARE(meter.received(), QByteArray());

        QVERIFY(first.waitForFinished(60000));
        out += first.readAllStandardOutput();
        QVERIFY2(out.contains("\nSHOWN:Spec-Memory:Memory:05"), out.constData());
        QVERIFY2(!out.contains("BOX:"), out.constData());
        QVERIFY2(out.endsWith("\nDONE\n"), out.constData());
    }

    // A runtime folder where nothing can be written leaves the program on its own,
    // and standard error says why, not that another start holds the lock.
    void runtimeFolderNotWritable()
    {
        const SmallDisk runtime("mode=0700", MS_RDONLY);
        if (!runtime.mounted())
            QSKIP(qPrintable("cannot mount a read-only tmpfs: " + runtime.reason()));
        QTemporaryDir config;
        QProcessEnvironment environment = environmentWith(config.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUORVAN_COLOR), {});
        QVERIFY(program.waitForStarted());
        QByteArray err;
        const QByteArray said = "quorvan-color: cannot tell whether it runs already (cannot write "
            + QFile::encodeName(runtime.filePath(QStringLiteral("quorvan-color.socket.lock"))) + ")\n";
        QTRY_VERIFY2_WITH_TIMEOUT((err += program.readAllStandardError()).startsWith(said), err.constData(), 10000);
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // A program killed leaves its socket behind, which does not keep the next
    // start from listening in its place; neither does a demo that runs, which
    // listens under a name of its own and takes no start of the program.
    void staleSocketAndTheDemo()
    {
        QTemporaryDir config;
        const QProcessEnvironment environment = environmentWith(config.path());
        const QString socket = config.filePath(QStringLiteral("quorvan-color.socket"));
        const auto start = [&environment](QProcess &process, const char *program, const QStringList &arguments) {
            process.setProcessEnvironment(environment);
            process.start(QString::fromLatin1(program), arguments);
            return process.waitForStarted();
        };
        QProcess demo;
        QVERIFY(start(demo, QUORVAN_COLOR_DEMO, {}));
        QTRY_VERIFY_WITH_TIMEOUT(listening(config.filePath(QStringLiteral("quorvan-color-demo.socket"))), 10000);

        QProcess crashed;
        QVERIFY(start(crashed, QUORVAN_COLOR, {QStringLiteral(QC_TEST_DATA "/SAT-05.qcrec")}));
        QTRY_VERIFY_WITH_TIMEOUT(listening(socket), 10000);
        crashed.kill();
        QVERIFY(crashed.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(!listening(socket));

        QProcess next;
        QVERIFY(start(next, QUORVAN_COLOR, {}));
        QTRY_VERIFY_WITH_TIMEOUT(listening(socket), 10000);
        QCOMPARE(next.state(), QProcess::Running);
        // Once more without files: handed over, and the program comes to the front.
        QProcess again;
        QVERIFY(start(again, QUORVAN_COLOR, {}));
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);
        QCOMPARE(demo.state(), QProcess::Running);
        for (QProcess *process : {&next, &demo}) {
            process->terminate();
            QVERIFY(process->waitForFinished(10000));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppProcess)
#include "tst_app_process.moc"
