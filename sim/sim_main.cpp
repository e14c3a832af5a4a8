/*
 * Runs one simulated instrument as a process of its own: the options become a sim::Config, the
 * instrument is built from it, and the path of its pseudo-terminal goes to standard output for
 * whoever started the process. The event loop then keeps the process alive while the instrument
 * serves from its own thread. If a log file is named, a timer in the main thread copies the
 * received bytes to it.
 */
#include "sim/simulatedinstrument.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvan-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a simulated signal level meter on a pseudo-terminal and prints its path."));
    parser.addHelpOption();
    const QCommandLineOption paced(QStringLiteral("paced"), QStringLiteral("Send at the line rate of 57600 baud."));
    const QCommandLineOption tv(QStringLiteral("tv"), QStringLiteral("Start in TV mode."));
    const QCommandLineOption switchMs(QStringLiteral("switch-ms"), QStringLiteral("Duration of a mode switch."),
                                      QStringLiteral("ms"), QStringLiteral("4000"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    const QCommandLineOption promptFrom(QStringLiteral("prompt-from"),
                                        QStringLiteral("Answer the probe only from the n-th carriage return."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption late(QStringLiteral("late-ms"), QStringLiteral("Hold every response back this long."),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Cut every response after k bytes."), QStringLiteral("k"),
                                       QStringLiteral("-1"));
    const QCommandLineOption busy(QStringLiteral("refuse-open"),
                                  QStringLiteral("Keep the port held so it cannot be opened."));
    const QCommandLineOption babble(QStringLiteral("babble"), QStringLiteral("Send continuously from the start."));
    const QCommandLineOption received(QStringLiteral("received"),
                                      QStringLiteral("Keep everything the program wrote in this file."),
                                      QStringLiteral("file"));
    parser.addOptions({paced, tv, switchMs, silent, promptFrom, late, stopAfter, busy, babble, received});
    // Ends the process here on --help or an unknown option, before any pseudo-terminal is opened.
    parser.process(app);

    sim::Config config;
    config.paced = parser.isSet(paced);
    config.initialMode = parser.isSet(tv) ? sim::Mode::Tv : sim::Mode::Sat;
    // toInt() gives 0 for text that is not a number, so "--switch-ms abc" means 0, not the default
    // of 4000.
    config.switchMs = parser.value(switchMs).toInt();
    config.faults.silent = parser.isSet(silent);
    config.faults.promptFromCarriageReturn = parser.value(promptFrom).toInt();
    config.faults.lateAnswerMs = parser.value(late).toInt();
    config.faults.stopAfterBytes = parser.value(stopAfter).toInt();
    config.faults.refuseOpen = parser.isSet(busy);

    sim::SimulatedInstrument instrument(config);
    // The constructor returns only after its first attempt to plug, so the outcome can be read at
    // once.
    if (!instrument.isPlugged()) {
        std::fprintf(stderr, "quorvan-sim: no pseudo-terminal available\n");
        return 1;
    }
    if (parser.isSet(babble))
        instrument.startBabble();

    // Rewritten whole as more arrives, for a test that watches from outside.
    QTimer log;
    const QString logFile = parser.value(received);
    // Comparing lengths is enough because nothing here clears the log. With 0 bytes no file is
    // made; after 12 and then 20 bytes, all 20 are written again. QSaveFile replaces the file on
    // commit, so a reader finds the old content or the new. After a failure `written` stays as it
    // was and the next tick tries again.
    QObject::connect(&log, &QTimer::timeout, [&instrument, &logFile, written = qsizetype(0)]() mutable {
        const QByteArray bytes = instrument.received();
        QSaveFile file(logFile);
        if (bytes.size() != written && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
            && file.commit())
            written = bytes.size();
    });
    if (!logFile.isEmpty())
        log.start(100);

    // Printed last, once babble and log are set up; Qt::endl flushes, so a reader on a pipe gets
    // the line at once.
    QTextStream(stdout) << instrument.portName() << Qt::endl;
    return app.exec();
}
