// The yardstick for the start-up benchmark: a plain Qt program with the kinds
// of widgets, texts and fonts of the program's main window, and nothing else.
#include "render/fonts.h"
#include "startup_probe.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>

int main(int argc, char *argv[])
{
    // Must exist before the first widget, font or pixmap, and its notify override is what detects
    // the paint.
    FirstPaintApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvan Color V2.2"));
    window.setFont(render::pixelFont(11));
    window.menuBar()->addAction(QStringLiteral("&Update"));
    window.menuBar()->addMenu(QStringLiteral("Comport"))->addAction(QStringLiteral("Search"));

    // Created without a parent because setCentralWidget hands it to the window; the widgets below
    // belong to the panel in turn, so none needs deleting.
    auto *panel = new QWidget;
    window.setCentralWidget(panel);
    // Nothing is laid out automatically, so this size must hold the fixed geometries below: the
    // status line ends at x 1 + 363 = 364 and y 159 + 32 = 191.
    panel->setFixedSize(365, 192);
    auto *picture = new QLabel(panel);
    picture->setGeometry(9, 4, 353, 50);
    // A missing resource gives a null pixmap without an error, and the timing would then omit
    // decoding and drawing the picture.
    picture->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    auto *mode = new QLabel(QStringLiteral("Instrumentmode:"), panel);
    mode->setGeometry(40, 72, 137, 20);
    mode->setFont(render::pixelFont(16, true));
    auto *sat = new QRadioButton(QStringLiteral("SAT"), panel);
    sat->setGeometry(200, 64, 113, 17);
    auto *tv = new QRadioButton(QStringLiteral("TV"), panel);
    tv->setGeometry(200, 89, 97, 15);
    auto *hint = new QLabel(QStringLiteral("Select a memoryposition to view."), panel);
    hint->setGeometry(8, 128, 235, 16);
    hint->setFont(render::pixelFont(15, true, true));
    auto *list = new QComboBox(panel);
    // An editable box also builds a line edit, which adds to the work timed.
    list->setEditable(true);
    list->setGeometry(256, 128, 57, 21);
    auto *status = new QLabel(QStringLiteral("Select instrumentmode."), panel);
    status->setAlignment(Qt::AlignCenter);
    status->setGeometry(1, 159, 363, 32);

    window.show();
    // Once the window has painted, notify leaves through _Exit, so this does not return and no
    // destructors run.
    return app.exec();
}
