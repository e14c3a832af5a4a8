#include "windows/filedialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Qt's own file dialogs, as the program sets them up.
class TestFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void saveDialogAddsTheChosenFiltersExtension_data();
    void saveDialogAddsTheChosenFiltersExtension();
};

void TestFileDialogs::saveDialogAddsTheChosenFiltersExtension_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("chosen");

    // Steps down the file types of "Save Picture As" from the SVG suggested.
    QTest::newRow("PNG") << 1 << "chart.png";
    QTest::newRow("EMF") << 3 << "chart.emf";
}

void TestFileDialogs::saveDialogAddsTheChosenFiltersExtension()
{
    QFETCH(int, steps);
    QFETCH(QString, chosen);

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

    const QString path = windows::QtFileDialogs::instance().saveFileName(
        nullptr, QStringLiteral("Save Picture As"), dir.filePath(QStringLiteral("SAT.svg")),
        QStringLiteral("SVG picture (*.svg);;PNG image (*.png);;PDF document (*.pdf);;EMF picture (*.emf)"));
    QCOMPARE(shownFilter, QStringLiteral("SVG picture (*.svg)"));
    QCOMPARE(shownName, QStringLiteral("SAT.svg"));
    QCOMPARE(path, dir.filePath(chosen));
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
