#include "support/scripteddialogs.h"
#include "windows/filedialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Qt's own file dialogs, as the program sets them up.
class TestFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saveDialogAddsTheChosenFiltersExtension_data();
    void saveDialogAddsTheChosenFiltersExtension();
    void startsInTheFolderUsedLast_data();
    void startsInTheFolderUsedLast();
#ifdef Q_OS_WIN
    void windowsFoldersKeptInTheRegistry_data();
    void windowsFoldersKeptInTheRegistry();
#endif
};

void TestFileDialogs::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvanColor"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_filedialogs"));
}

void TestFileDialogs::saveDialogAddsTheChosenFiltersExtension_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("chosen");
    // The path suggested in Windows' own form, with a drive letter and backslashes.
    QTest::addColumn<bool>("native");

    // Steps down the file types of "Save Picture As" from the SVG suggested.
    QTest::newRow("PNG") << 1 << "chart.png" << false;
    QTest::newRow("EMF") << 3 << "chart.emf" << false;
#ifdef Q_OS_WIN
    QTest::newRow("PNG, suggested with backslashes") << 1 << "chart.png" << true;
#endif
}

void TestFileDialogs::saveDialogAddsTheChosenFiltersExtension()
{
    QFETCH(int, steps);
    QFETCH(QString, chosen);
    QFETCH(bool, native);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Qt looks the typed name up relative to the working directory: a folder
    // "chart" there (as in the source tree) would keep the extension off.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(working); });
    QString shownFilter, shownName;
    // The dialog is modal: answer it from inside its own loop.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer.stop();
        // Whatever happens below, the dialog closes.
        QTimer::singleShot(0, dialog, &QDialog::reject);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!types || !name)
            return;
        shownFilter = types->currentText();
        shownName = name->text();
        types->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("chart"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    timer.start(20);

    const QString path = windows::QtFileDialogs().saveFileName(
        nullptr, QStringLiteral("Save Picture As"),
        native ? QDir::toNativeSeparators(dir.filePath(QStringLiteral("SAT.svg")))
               : dir.filePath(QStringLiteral("SAT.svg")),
        QStringLiteral("SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf);;EMF picture (*.emf)"));
    QCOMPARE(shownFilter, QStringLiteral("SVG picture (*.svg)"));
    QCOMPARE(shownName, QStringLiteral("SAT.svg"));
    QCOMPARE(path, dir.filePath(chosen));
}

void TestFileDialogs::startsInTheFolderUsedLast_data()
{
    QTest::addColumn<bool>("acrossRuns");
    // The settings' file is a folder, which no settings can be written to.
    QTest::addColumn<bool>("unwritable");
    // What became of the folder chosen, "a/b", before the next dialog: "", "gone" (with "a"), "a file".
    QTest::addColumn<QString>("change");
    // The next dialog is of the next run, which has only the settings.
    QTest::addColumn<bool>("nextRun");
    // Where it starts, within the test's folder.
    QTest::addColumn<QString>("start");

    QTest::newRow("settings that cannot be written") << true << true << "" << false << "a/b";
    QTest::newRow("folder gone") << false << false << "gone" << false << ".";
    QTest::newRow("folder now a file") << false << false << "a file" << false << "a";
    QTest::newRow("folder now a file, kept across runs") << true << false << "a file" << false << "a";
    QTest::newRow("folder gone, next run") << true << false << "gone" << true << ".";
}

void TestFileDialogs::startsInTheFolderUsedLast()
{
    QFETCH(bool, acrossRuns);
    QFETCH(bool, unwritable);
    QFETCH(QString, change);
    QFETCH(bool, nextRun);
    QFETCH(QString, start);

#ifdef Q_OS_WIN
    if (unwritable)
        QSKIP("Windows keeps the settings in the registry, which a test cannot make unwritable under Wine");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    if (unwritable)
        QVERIFY(QDir().mkpath(QSettings().fileName()));
    const QString chosen = dir.filePath(QStringLiteral("a/b"));
    QVERIFY(QDir().mkpath(chosen));

    windows::QtFileDialogs dialogs;
    if (acrossRuns)
        dialogs.keepLastFolderAcrossRuns();
    dialogs.setLastFolder(chosen);
    if (!change.isEmpty())
        QVERIFY(QDir(dir.filePath(QStringLiteral("a"))).removeRecursively());
    if (change == "a file") {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a"))));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    windows::QtFileDialogs next;
    next.keepLastFolderAcrossRuns();
    const windows::FileDialogs &asked = nextRun ? next : dialogs;
    const QString expected = QDir::cleanPath(dir.filePath(start));
    QCOMPARE(asked.lastFolder(), expected);
    QCOMPARE(asked.startFolder(QStringLiteral("/fallback")), expected);
}

#ifdef Q_OS_WIN
void TestFileDialogs::windowsFoldersKeptInTheRegistry_data()
{
    // The test's folder: "C:" in the user's temporary folder (C:\users\...), "Z:" in the
    // working folder (Wine's drive of the Linux root), none for a folder given whole.
    QTest::addColumn<QString>("drive");
    // As Windows' dialogs and command line give it, with backslashes.
    QTest::addColumn<QString>("chosen");
    // Where the next run starts, within the test's folder; none: where the program says.
    QTest::addColumn<QString>("start");

    QTest::newRow("C:, backslashes") << "C:" << "a\\b" << "a/b";
    QTest::newRow("Z:, backslashes") << "Z:" << "a\\b" << "a/b";
    QTest::newRow("C:, folder gone") << "C:" << "a\\gone\\c" << "a";
    QTest::newRow("a drive that is not there") << "" << "Q:\\gone\\a" << "";
}

// The folder used last is kept in the registry, where the next run finds it,
// whatever form of a Windows path it came in.
void TestFileDialogs::windowsFoldersKeptInTheRegistry()
{
    QFETCH(QString, drive);
    QFETCH(QString, chosen);
    QFETCH(QString, start);

    QTemporaryDir dir(drive == "Z:" ? QDir::current().filePath(QStringLiteral("tst_filedialogs-XXXXXX"))
                                    : QDir::temp().filePath(QStringLiteral("tst_filedialogs-XXXXXX")));
    QVERIFY(dir.isValid());
    QVERIFY(dir.path().startsWith(drive, Qt::CaseInsensitive));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a/b"))));
    const QString given = drive.isEmpty() ? chosen : QDir::toNativeSeparators(dir.path()) + u'\\' + chosen;

    ScriptedDialogs dialogs;
    dialogs.keepLastFolderAcrossRuns();
    dialogs.setLastFolder(given);

    // The registry as another program reads it.
    QProcess reg;
    reg.start(QStringLiteral("reg.exe"),
              {QStringLiteral("query"), QStringLiteral("HKCU\\Software\\QuorvanColor\\tst_filedialogs"),
               QStringLiteral("/v"), QStringLiteral("lastFolder")});
    QVERIFY(reg.waitForFinished(30000));
    const QString shown = QString::fromLocal8Bit(reg.readAllStandardOutput());
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("^\\s+lastFolder\\s+REG_SZ\\s+")
                                                   + QRegularExpression::escape(given) + QStringLiteral("\\s*$"),
                                               QRegularExpression::MultilineOption)),
             qPrintable(shown));

    ScriptedDialogs next;
    next.keepLastFolderAcrossRuns();
    const QString expected = start.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(start));
    QCOMPARE(next.lastFolder(), expected);
    QCOMPARE(next.startFolder(QStringLiteral("C:/fallback")),
             start.isEmpty() ? QStringLiteral("C:/fallback") : expected);
}
#endif

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
