#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

// How the program ends (or goes on) when the directory read fails or the line
// goes away, watched from outside the process.
class TestAppExit : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("carriesOn");
        // The main window behind the last box: "enabled", "disabled", or
        // empty when it is gone by then.
        QTest::addColumn<QString>("mainWindow");
        // The status line at the end, of a program that carries on.
        QTest::addColumn<QString>("status");
        // The memory list behind the last box.
        QTest::addColumn<QString>("list");
        const QString check = "ERROR Reading instrument...\\r\\nPlease check connection.";
        QTest::newRow("silent TV read: one box")
            << QStringList{"silent", "tv"} << QStringList{check} << false << "enabled" << QString() << QString();
        QTest::newRow("silent SAT read after a good one: two boxes")
            << QStringList{"sat", "silent", "update"} << QStringList{"ERROR Reading SAT-mode.", check} << false
            << "enabled" << QString() << QString();
        // A directory that arrives whole but does not decode leaves the
        // window as the read had it: the TV read disables it, the SAT read not.
        QTest::newRow("SAT entry that is not hexadecimal") << QStringList{"nonhex", "sat"} << QStringList{check}
                                                           << false << "enabled" << QString() << "00 01 02 05 07 12 33";
        QTest::newRow("TV entry that is not hexadecimal")
            << QStringList{"nonhex", "tv"} << QStringList{check} << false << "disabled" << QString() << "00 03 04 10";
        // A vanished device keeps its port open and answers nothing, so every
        // unplug ends as a silent meter does: no "ERROR, No commport." boxes
        // (the boxes column lists every box).
        QTest::newRow("unplugged while idle, then TV")
            << QStringList{"unplug", "tv"} << QStringList{check} << false << "enabled" << QString() << QString();
        QTest::newRow("unplugged during the directory read")
            << QStringList{"unplug-mid", "sat"} << QStringList{check} << false << "enabled" << QString() << QString();
        // Closed while the read waits: the program ends then, without the
        // 8.5 s of failing attempts and their box.
        QTest::newRow("main window closed during a read")
            << QStringList{"silent", "close-soon", "tv"} << QStringList{} << false << "" << QString() << QString();
        QTest::newRow("exception escaping start-up")
            << QStringList{"throw"} << QStringList{"start-up went wrong"} << false << "" << QString() << QString();
        QTest::newRow("unplugged during the SAT switch")
            << QStringList{"unplug-soon", "sat"} << QStringList{check} << false << "enabled" << QString() << QString();
        // The box comes up from the wait of the step that started the timer,
        // and the mode switch after it reads the directory.
        QTest::newRow("exception escaping an event handler")
            << QStringList{"throw-in-handler", "sat"} << QStringList{"a handler went wrong"} << true << "enabled"
            << "" << QString();
    }

    void outcomes()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, boxes);
        QFETCH(bool, carriesOn);
        QFETCH(QString, mainWindow);
        QFETCH(QString, status);
        QFETCH(QString, list);
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(APP_RUNNER), steps);
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(60000), "the program hung");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QStringList lines = QString::fromLatin1(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QStringList seenBoxes;
        QString windowAtLastBox, listAtLastBox;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith("BOX:")) {
                seenBoxes << lines[i].mid(4);
                windowAtLastBox = i > 0 && lines[i - 1].startsWith("FORM1:") ? lines[i - 1].mid(6) : QString();
                listAtLastBox = i > 1 && lines[i - 2].startsWith("LIST:") ? lines[i - 2].mid(5) : QString();
            }
        }
        QCOMPARE(windowAtLastBox, mainWindow);
        QCOMPARE(listAtLastBox, list);
        QCOMPARE(seenBoxes, boxes);
        // After the failed read nothing else runs: not the rest of the
        // switch, not the steps after it.
        QCOMPARE(lines.contains("DONE"), carriesOn);
        if (!carriesOn && !boxes.isEmpty()) {
            QCOMPARE(lines.last(), boxes.last().prepend("BOX:"));
        } else if (!carriesOn) {
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QVERIFY(lines.contains("STATUS:" + status));
        }

        QStringList warnings = QString::fromLatin1(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        warnings.removeAll("This plugin does not support propagateSizeHints()");
        warnings.removeIf([](const QString &w) { return w.startsWith("QStandardPaths:"); });
        QCOMPARE(warnings, QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestAppExit)
#include "tst_app_exit.moc"
