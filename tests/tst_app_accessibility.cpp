/*
 * Drives the application's windows on a simulated instrument and checks what their accessibility
 * tree reports and what the keyboard can reach. Lookups start at a window's own accessible
 * interface and walk down through its children, so a control passes only if that walk arrives at
 * it. The expected values come from the widgets themselves, from the simulator's memory or from
 * fixed texts. Most tests build their own AppRig, so no state passes from one to the next; the
 * search test also builds a main window without any port. Tests that send keys to a window
 * activate it first, because focus and access keys depend on the active window.
 */
#include "support/apptest.h"
#include "support/chartmenu.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

// What screen readers and UI automation read from the windows, and how far the
// keyboard alone gets: the menus' access keys, Tab and the arrow keys.
class TestAppAccessibility : public QObject
{
    Q_OBJECT

    using Match = std::function<bool(QAccessibleInterface *)>;

    // Searches the tree from the window down, as an assistive tool walks it,
    // so whatever is found is reachable and not merely queryable.
    static QAccessibleInterface *find(QAccessibleInterface *node, const Match &match)
    {
        // A window without an interface, or a missing child, ends the walk here, so callers get a
        // null result to check instead of a crash.
        if (!node)
            return nullptr;
        if (match(node))
            return node;
        // Depth first, with a node tested before its children: where several nodes match, the
        // first in tree order is returned.
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *hit = find(node->child(i), match))
                return hit;
        }
        return nullptr;
    }

    static QAccessibleInterface *find(QWidget *window, const Match &match)
    {
        return find(QAccessible::queryAccessibleInterface(window), match);
    }

    // Matches by identity, not by name, so it still finds a label whose text has changed. The
    // object must not be null: interfaces with no QObject behind them report null too and would
    // match.
    static QAccessibleInterface *findObject(QWidget *window, QObject *object)
    {
        return find(window, [object](QAccessibleInterface *i) { return i->object() == object; });
    }

    // The name must match exactly and comes without the ampersand of an access key. Capturing by
    // reference is fine here, as the search ends before the arguments do.
    static QAccessibleInterface *findRole(QWidget *window, QAccessible::Role role, const QString &name)
    {
        return find(window,
                    [&](QAccessibleInterface *i) { return i->role() == role && i->text(QAccessible::Name) == name; });
    }

    static QString name(QAccessibleInterface *i)
    {
        return i ? i->text(QAccessible::Name) : QStringLiteral("<missing>");
    }

    // Each menu item as "path=accelerator", with " [x]" or " [ ]" for a check mark.
    static void collectMenu(QAccessibleInterface *node, const QString &prefix, QStringList &out)
    {
        for (int c = 0; c < node->childCount(); ++c) {
            QAccessibleInterface *item = node->child(c);
            // Anything else in a menu, such as a separator, gets no line.
            if (item->role() != QAccessible::MenuItem)
                continue;
            // With the prefix "View/", an unchecked item "Grid" without an accelerator becomes
            // "View/Grid= [ ]"; at the top level "View" becomes "View=Alt+V".
            QString line = prefix + item->text(QAccessible::Name) + '=' + item->text(QAccessible::Accelerator);
            if (item->state().checkable)
                line += item->state().checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            out << line;
            // A submenu is a PopupMenu child of its item. Descending only after the item's own
            // line is written puts each parent directly before its entries.
            for (int s = 0; s < item->childCount(); ++s) {
                if (item->child(s)->role() == QAccessible::PopupMenu)
                    collectMenu(item->child(s), prefix + item->text(QAccessible::Name) + '/', out);
            }
        }
    }

    // Takes the expected list from the simulator's memory instead of from the application, so the
    // two can disagree. Positions come in ascending order with two digits: position 5 gives "05",
    // and an empty position gives nothing.
    static QStringList occupiedEntries(AppRig &rig, sim::Mode mode)
    {
        QStringList entries;
        rig.instrument->withEngine([&](sim::Engine &e) {
            const auto &positions = e.memory(mode).positions;
            for (int p = 0; p < int(positions.size()); ++p) {
                if (positions[p])
                    entries << QString::asprintf("%02d", p);
            }
        });
        return entries;
    }

    // Any number but 2 and 4 means the main window. The rig keeps ownership, so the pointer is
    // good only as long as the rig.
    static QWidget *window(AppRig &rig, int number)
    {
        if (number == 2)
            return rig.form2.get();
        if (number == 4)
            return rig.form4.get();
        return rig.form1.get();
    }

    // Returns false if the window does not become active in time; callers must check it, since
    // keys sent afterwards would miss their target.
    static bool activate(QWidget *w)
    {
        w->show();
        w->raise();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }

    // Compares the action's raw text, so the caption is written with its ampersand ("&Copy"),
    // unlike the accessible names. The cast is unchecked: the widget has to be a QMainWindow.
    static QAction *topLevelItem(QWidget *w, const QString &caption)
    {
        for (QAction *a : static_cast<QMainWindow *>(w)->menuBar()->actions()) {
            if (a->text() == caption)
                return a;
        }
        return nullptr;
    }

    static QString tvCaption(AppRig &rig)
    {
        return child<chart::Tsp_XYPlot>(rig.form4.get(), "sp_XYPlotSpec1")->BottomAxis()->Caption();
    }

private slots:
    void searchOutcome_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("status");
        QTest::newRow("instrument found") << true << "Instrument found, select instrumentmode.";
        QTest::newRow("no port") << false << "No comport available...";
    }

    void searchOutcome()
    {
        QFETCH(bool, present);
        QFETCH(QString, status);
        // Locals are destroyed in reverse order, so the window in alone goes before the session,
        // boxes and dialogs it was built with. Keep that order when adding to these.
        std::optional<AppRig> rig;
        BoxRecorder boxes;
        ScriptedDialogs dialogs;
        std::optional<session::InstrumentSession> noPorts;
        std::unique_ptr<windows::TForm1> alone;
        windows::TForm1 *f = nullptr;
        if (present) {
            rig.emplace();
            f = rig->form1.get();
        } else {
            // The lookup answers every port number with a null string, which sets up the "no port"
            // row.
            noPorts.emplace(serial::Timings{}, [](int) { return QString(); }, boxes);
            alone = std::make_unique<windows::TForm1>(*noPorts, boxes, dialogs);
            // Before FormCreate the label still has its initial text, so the status compared
            // further down is shown to be a result of that call.
            QCOMPARE(name(findObject(alone.get(), child<QLabel>(alone.get(), "Panel3"))),
                     QString("Select instrumentmode."));
            alone->FormCreate();
            f = alone.get();
        }

        QAccessibleInterface *statusLine = findObject(f, child<QLabel>(f, "Panel3"));
        QVERIFY(statusLine);
        QCOMPARE(statusLine->role(), QAccessible::StaticText);
        QCOMPARE(name(statusLine), status);

        for (const QString &mode : {QStringLiteral("SAT"), QStringLiteral("TV")}) {
            QAccessibleInterface *button = findRole(f, QAccessible::RadioButton, mode);
            QVERIFY2(button, qPrintable(mode));
            QVERIFY(button->state().checkable && !button->state().checked);
            // The state flags are bit fields; the conversion gives both sides of the comparison
            // the same type.
            QCOMPARE(bool(button->state().disabled), !present);
        }
        QAccessibleInterface *update = findRole(f, QAccessible::MenuItem, "Update");
        QVERIFY(update);
        QCOMPARE(bool(update->state().disabled), !present);
        // Search has to stay usable without a port, unlike the mode buttons and Update, which are
        // disabled then.
        QAccessibleInterface *search = findRole(f, QAccessible::MenuItem, "Search");
        QVERIFY(search && !search->state().disabled);
    }

    void menus_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("main window") << 1 << QStringList{"Update=Alt+U", "Comport=", "Comport/Search="};
        QTest::newRow("SAT window") << 2 << QStringList{"Copy=Alt+C",      "View=Alt+V",       "View/Grid= [ ]",
                                                        "View/Thick= [ ]", "View/Cursor= [x]", "Help=Alt+H"};
        QTest::newRow("TV window") << 4 << QStringList{"Copy=Alt+C", "Windows=Alt+W", "Windows/Main=Alt+M"};
    }

    void menus()
    {
        QFETCH(int, window);
        QFETCH(QStringList, items);
        AppRig rig;
        // The fetched variable named window hides the static function of that name, hence the
        // explicit this.
        QWidget *w = this->window(rig, window);
        QAccessibleInterface *bar = find(w, [](QAccessibleInterface *i) { return i->role() == QAccessible::MenuBar; });
        QVERIFY(bar);
        QStringList seen;
        collectMenu(bar, QString(), seen);
        // Compares the whole list, so an extra, missing or reordered item fails as well as a wrong
        // accelerator or check mark.
        QCOMPARE(seen, items);
    }

    void listAndModeButtons_data()
    {
        QTest::addColumn<bool>("sat");
        QTest::newRow("SAT") << true;
        QTest::newRow("TV") << false;
    }

    void listAndModeButtons()
    {
        QFETCH(bool, sat);
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        sat ? rig.chooseSat() : rig.chooseTv();
        // Checked without waiting: this relies on the choose helpers returning only once the
        // directory is loaded.
        QVERIFY(f.instrument().listLoaded());

        QAccessibleInterface *chosen = findRole(&f, QAccessible::RadioButton, sat ? "SAT" : "TV");
        QAccessibleInterface *other = findRole(&f, QAccessible::RadioButton, sat ? "TV" : "SAT");
        QVERIFY(chosen && other);
        QVERIFY(chosen->state().checked);
        QVERIFY(!other->state().checked);
        QCOMPARE(name(findObject(&f, child<QLabel>(&f, "Panel3"))), QString());

        QAccessibleInterface *combo = findObject(&f, child<QComboBox>(&f, "ComboBox1"));
        QVERIFY(combo);
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QVERIFY(!combo->state().disabled);
        // Searching from the combo box instead of the window makes sure that the list found is the
        // one belonging to it.
        QAccessibleInterface *list
            = find(combo, [](QAccessibleInterface *i) { return i->role() == QAccessible::List; });
        QVERIFY(list);
        QStringList read;
        for (int i = 0; i < list->childCount(); ++i)
            read << name(list->child(i));
        const QStringList expected = occupiedEntries(rig, sat ? sim::Mode::Sat : sim::Mode::Tv);
        // Guards the comparison below, which would prove little with an empty or single-entry
        // list.
        QVERIFY(expected.size() > 1);
        QCOMPARE(read, expected);
        QCOMPARE(combo->text(QAccessible::Value), expected.first());
    }

    void satReadouts()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        windows::TForm2 &sat = *rig.form2;
        rig.chooseSat();
        // Down moves from the first entry to the second, and that change alone reads the record
        // and opens the SAT window.
        QTest::keyClick(child<QComboBox>(&f, "ComboBox1"), Qt::Key_Down);
        QVERIFY(sat.isVisible());
        QVERIFY(rig.satTrace().Count() > 0);

        const QList<QLabel *> readouts{child<QLabel>(&sat, "Label4"), child<QLabel>(&sat, "Label5"),
                                       child<QLabel>(&sat, "Label6"), child<QLabel>(&sat, "Label7"),
                                       child<QLabel>(&sat, "Label8"), child<QLabel>(&sat, "Label9")};
        // The texts the labels would show if nothing had filled them in, in the same order as the
        // readouts. "Marker:" is a fixed caption, so the loop exempts Label7 from having to
        // differ.
        const QStringList placeholders{"Label4", "Label5", "Label6", "Marker:", "Label8", "00.0 dBuV"};
        for (int i = 0; i < readouts.size(); ++i) {
            QAccessibleInterface *readout = findObject(&sat, readouts[i]);
            QVERIFY(readout);
            QCOMPARE(name(readout), readouts[i]->text());
            if (readouts[i] != child<QLabel>(&sat, "Label7"))
                QVERIFY2(name(readout) != placeholders[i], qPrintable(name(readout)));
        }

        // Moving the marker rewrites its frequency and level, and the names follow.
        QAccessibleInterface *frequency = findObject(&sat, child<QLabel>(&sat, "Label8"));
        QAccessibleInterface *level = findObject(&sat, child<QLabel>(&sat, "Label9"));
        const QString before = name(frequency);
        // A scroll bar signals only a real change, so the target must differ from the current
        // value: from 0 it goes to 100, from anywhere else to 0.
        child<QScrollBar>(&sat, "ScrollBar1")->setValue(child<QScrollBar>(&sat, "ScrollBar1")->value() == 0 ? 100 : 0);
        QVERIFY(name(frequency) != before);
        QCOMPARE(name(frequency), child<QLabel>(&sat, "Label8")->text());
        QCOMPARE(name(level), child<QLabel>(&sat, "Label9")->text());
        QVERIFY(name(frequency).endsWith("MHz"));
        QVERIFY(name(level).contains("dBuV"));
    }

    void accessKeys_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("subCaption");
        QTest::addColumn<int>("subKey");
        QTest::addColumn<QString>("box");
        // An empty subCaption with a subKey of 0 means there is no second step. An empty box means
        // that no message box may appear, not that boxes go unchecked.
        QTest::newRow("Update") << 1 << "&Update" << int(Qt::Key_U) << QString() << 0 << QString();
        QTest::newRow("SAT Copy") << 2 << "&Copy" << int(Qt::Key_C) << QString() << 0
                                  << "Graph is copied to clipboard...";
        QTest::newRow("SAT View") << 2 << "&View" << int(Qt::Key_V) << QString() << 0 << QString();
        QTest::newRow("SAT Help") << 2 << "&Help" << int(Qt::Key_H) << QString() << 0 << windows::TForm2::helpText();
        QTest::newRow("TV Copy") << 4 << "&Copy" << int(Qt::Key_C) << QString() << 0
                                 << "Graph is copied to clipboard...";
        QTest::newRow("TV Windows") << 4 << "&Windows" << int(Qt::Key_W) << QString() << 0 << QString();
        QTest::newRow("TV Windows Main") << 4 << "&Windows" << int(Qt::Key_W) << "&Main" << int(Qt::Key_M) << QString();
    }

    void accessKeys()
    {
        QFETCH(int, window);
        QFETCH(QString, caption);
        QFETCH(int, key);
        QFETCH(QString, subCaption);
        QFETCH(int, subKey);
        QFETCH(QString, box);
        AppRig rig;
        QWidget *w = this->window(rig, window);
        QVERIFY(activate(w));
        QAction *item = topLevelItem(w, caption);
        QVERIFY2(item, qPrintable(caption));

        // An item without a menu acts on its access key directly; one with a menu only opens it,
        // and is handled below.
        if (!item->menu()) {
            // The spy has to exist before the key is sent, or the signal would be missed.
            QSignalSpy triggered(item, &QAction::triggered);
            QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
            QTRY_COMPARE(triggered.count(), 1);
            QCOMPARE(rig.boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
            return;
        }

        QMenu *menu = item->menu();
        QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        if (subCaption.isEmpty()) {
            // Closes the popup before the rig goes away. The key goes to the menu, which holds the
            // keyboard while it is open.
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
            return;
        }
        QAction *sub = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == subCaption)
                sub = a;
        }
        QVERIFY2(sub, qPrintable(subCaption));
        QSignalSpy triggered(sub, &QAction::triggered);
        // Inside an open menu the letter works without Alt.
        QTest::keyClick(menu, Qt::Key(subKey));
        QTRY_COMPARE(triggered.count(), 1);
        QVERIFY(!menu->isVisible());
        QCOMPARE(rig.boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
    }

    // A whole run on the main window without the mouse.
    void contextMenusEveryTime_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("firstEntry");
        QTest::newRow("main window") << 1 << "Panel1" << "Save All Positions...";
        QTest::newRow("SAT window") << 2 << "sp_XYPlotSpec" << "Copy";
        QTest::newRow("TV window") << 4 << "sp_XYPlotSpec1" << "Copy";
    }

    // A screen reader walks a context menu each time it opens: its entries, and
    // from each entry back up to the menu that is open now.
    void contextMenusEveryTime()
    {
        QFETCH(int, window);
        QFETCH(QString, area);
        QFETCH(QString, firstEntry);
        AppRig rig;
        QWidget *w = this->window(rig, window);
        QVERIFY(activate(w));
        QWidget *target = w->findChild<QWidget *>(area);
        QVERIFY(target);
        // One opening is not enough: interfaces left over from an earlier menu can show up only
        // from the second opening on.
        for (int opening = 1; opening <= 3; ++opening) {
            QStringList seen;
            // Queued before the click, because a menu that runs its own event loop gives control
            // back only when it closes. The timer then fires inside that loop, reads the entries
            // and closes the popup.
            QTimer::singleShot(0, target, [&] {
                QWidget *popup = QApplication::activePopupWidget();
                QAccessibleInterface *menu = popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
                if (menu) {
                    for (int c = 0; c < menu->childCount(); ++c) {
                        QAccessibleInterface *item = menu->child(c);
                        // Both failures are recorded as text with a "<": "<gone>" for an interface
                        // that is no longer valid, " <orphan>" for an entry whose parent is not
                        // the popup now open. The loop at the end then needs only one test for
                        // both.
                        if (!item || !item->isValid())
                            seen << QStringLiteral("<gone>");
                        else if (item->role() == QAccessible::MenuItem)
                            seen << item->text(QAccessible::Name)
                                    + (item->parent() && item->parent()->object() == popup
                                           ? QString()
                                           : QStringLiteral(" <orphan>"));
                    }
                }
                // Runs even when the popup has no interface, so that the menu cannot stay open and
                // block the test.
                if (popup)
                    popup->close();
            });
            const QPoint middle(target->width() / 2, target->height() / 2);
            // Qt asks for a context menu on the press or on the release depending on the platform,
            // so both are sent.
            windowMouse(target, QEvent::MouseButtonPress, Qt::RightButton, middle);
            windowMouse(target, QEvent::MouseButtonRelease, Qt::RightButton, middle);
            QTRY_VERIFY(!seen.isEmpty());
            QTRY_VERIFY(!QApplication::activePopupWidget());
            const QString report = QStringLiteral("opening %1: ").arg(opening) + seen.join(", ");
            QVERIFY2(seen.size() >= 3 && seen.first() == firstEntry, qPrintable(report));
            for (const QString &entry : seen)
                QVERIFY2(!entry.contains('<'), qPrintable(report));
        }
    }

    void keyboardOnly()
    {
        AppRig rig;
        windows::TForm1 &f = *rig.form1;
        QRadioButton *RadioButton1 = child<QRadioButton>(&f, "RadioButton1");
        QRadioButton *RadioButton2 = child<QRadioButton>(&f, "RadioButton2");
        QComboBox *ComboBox1 = child<QComboBox>(&f, "ComboBox1");
        QVERIFY(activate(&f));
        QTest::keyClick(&f, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), RadioButton1);

        // The two buttons are one stop of the Tab chain; the arrow keys move between them.
        QTest::keyClick(RadioButton1, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), RadioButton2);
        // The arrow key moved only the focus; no mode is chosen until Space presses the button.
        QVERIFY(!f.instrument().mode());
        QTest::keyClick(RadioButton2, Qt::Key_Space);
        QCOMPARE(f.instrument().mode(), protocol::Mode::Tv);
        // The mode is set at once, but the list arrives later from the instrument, so this waits.
        QTRY_VERIFY(f.instrument().listLoaded());
        QVERIFY(ComboBox1->count() > 1);
        // The filled list takes the focus, ready for the first record.
        QCOMPARE(QApplication::focusWidget(), ComboBox1);
        QTest::keyClick(ComboBox1, Qt::Key_Down);
        QVERIFY(rig.form4->isVisible());
        // The entry has two digits and the caption a plain number: "03" must appear as "Memory: 3
        // ". The space after it keeps 3 from matching 30.
        QVERIFY(tvCaption(rig).startsWith("Memory: " + QString::number(ComboBox1->itemText(1).toInt()) + " "));
        QVERIFY(rig.tvTrace().Count() > 0);

        // Back in the main window, the keyboard reaches the list again for the next record.
        QVERIFY(activate(&f));
        // The window must give the focus back to the list by itself; no Tab is sent here.
        QCOMPARE(QApplication::focusWidget(), ComboBox1);
        QTest::keyClick(ComboBox1, Qt::Key_Down);
        QVERIFY(tvCaption(rig).startsWith("Memory: " + QString::number(ComboBox1->itemText(2).toInt()) + " "));
        // An error box at any step of the run would show up here.
        QCOMPARE(rig.boxes.texts, QStringList());
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for its meta-object to be built.
QTEST_MAIN(TestAppAccessibility)
#include "tst_app_accessibility.moc"
