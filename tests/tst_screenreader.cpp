// The program as a screen reader sees it: over the accessibility bus (AT-SPI), from
// another process, on an X server of its own with a window manager. Menus are opened
// with the mouse as a user opens them, and read back from the bus each time.
#include "files/recordfile.h"
#include "sim/memory.h"
#include "support/archivefixture.h"
#include "support/desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QRect>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// An object on the bus: the connection name of its program and its path.
struct Node
{
    QString service;
    QDBusObjectPath path;
};

// Nodes travel as a D-Bus structure of a string and an object path. Writing and reading must use
// the same order of fields, and that order is fixed by AT-SPI.
QDBusArgument &operator<<(QDBusArgument &out, const Node &node)
{
    out.beginStructure();
    out << node.service << node.path;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, Node &node)
{
    in.beginStructure();
    in >> node.service >> node.path;
    in.endStructure();
    return in;
}

}

// The macro specialises a Qt template and must stand in the global namespace, which is why the
// unnamed namespace is closed here and opened again below.
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(QList<Node>)

namespace {

const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");
// AT-SPI's path for "no object". A menu entry with this path cannot be reached by a screen reader,
// which is what the tests look for.
const QString NullPath = QStringLiteral("/org/a11y/atspi/null");

// What the program announces on the bus: the objects that came into view, as a
// screen reader learns of a menu that opens (popups are no children of the program).
class Announcements : public QObject
{
    Q_OBJECT

public:
    // Grows in the order of arrival and is not cleared, so a count taken earlier marks a moment:
    // entries from that index on are newer.
    QList<Node> shown;

public slots:
    // The arguments begin with the name of the state and its new value, 1 when it is set. The
    // object concerned is not among them; it is the sender and path of the message itself.
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() >= 2 && args[0].toString() == QLatin1String("showing") && args[1].toInt() == 1)
            shown << Node{message.service(), QDBusObjectPath(message.path())};
    }
};

// A session bus of its own, the accessibility bus it starts on demand, and the
// program, all on the desktop's display.
class Bus
{
public:
    // Starts the daemon, connects to it, asks it for the accessibility bus, and subscribes to the
    // events there. Each step needs the one before, so the first failure is kept as text and ends
    // the work; callers must look at failure() before they use the object.
    explicit Bus(const QByteArray &display)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        // Runtime, home and configuration folders all lie in the temporary folder, so the program
        // starts without a user's settings and does not meet the buses of a running session.
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_env.insert(QStringLiteral("HOME"), m_dir.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_daemon.setProcessEnvironment(m_env);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QByteArray address;
        // The address may arrive in pieces, so reading goes on until the newline is there. The
        // wait gives up after ten seconds without output or when the daemon ends.
        while (!address.contains('\n') && m_daemon.waitForReadyRead(10000))
            address += m_daemon.readAllStandardOutput();
        if (!address.contains('\n')) {
            m_failure = QStringLiteral("dbus-daemon did not start: ")
                + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return;
        }
        // Added once the address is known, so that the program started later from the same
        // environment joins this bus and not the user's.
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address.trimmed()));
        QDBusConnection session
            = QDBusConnection::connectToBus(QString::fromLatin1(address.trimmed()), QStringLiteral("session"));
        // This call also brings the accessibility bus into being: the session bus starts the
        // service that owns the name when it is first addressed.
        const QDBusReply<QString> a11y = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (!a11y.isValid()) {
            m_failure = QStringLiteral("no accessibility bus: ") + a11y.error().message();
            return;
        }
        m_a11y = QDBusConnection::connectToBus(a11y.value(), QStringLiteral("a11y"));
        // The empty service and path match every sender, since the objects of menus yet to be
        // opened are not known in advance.
        m_a11y.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                       QStringLiteral("StateChanged"), &m_announcements, SLOT(stateChanged(QDBusMessage)));
        // A program sends only the events that some listener has asked the registry for.
        QDBusMessage listen = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        listen.setArguments({QStringLiteral("object:state-changed"), QStringList(), QString()});
        // Without this registration no popup would be announced and the menu tests would run into
        // their time limits, so an error here counts as a failed start.
        const QDBusMessage registered = m_a11y.call(listen, QDBus::Block, 5000);
        if (registered.type() == QDBusMessage::ErrorMessage)
            m_failure = QStringLiteral("cannot listen to the program: ") + registered.errorMessage();
    }

    // The program goes first, while the bus it talks to still runs. Each process is asked to end,
    // killed if it has not done so after five seconds, and waited for, so none outlives the test.
    ~Bus()
    {
        for (QProcess *p : {&m_program, &m_daemon}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished();
        }
        // Qt keeps connections under the names given to connectToBus(), so they must be closed by
        // the same names.
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("session"));
    }

    QString failure() const { return m_failure; }
    QString folder() const { return m_dir.path(); }

    // Returns without waiting for the program to come up; the caller waits for its windows. The
    // environment is a copy, so the two additions apply to the program alone.
    void start(const QString &program, const QStringList &arguments)
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt normally turns its accessibility bridge on when the desktop reports a screen reader.
        // None runs here, so it is forced on; otherwise the program would not appear on the bus.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_program.setProcessEnvironment(env);
        // The program's error output is passed on to the test's own, where it helps to explain a
        // failure.
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(program, arguments);
    }

    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
        message.setArguments(arguments);
        // Waits up to five seconds without running the event loop, so announcements are not
        // delivered in the middle of a call. They arrive while a test waits with qWaitFor().
        return m_a11y.call(message, QDBus::Block, 5000);
    }

    QList<Node> children(const Node &node) const
    {
        const QDBusMessage reply = call(node, Accessible, QStringLiteral("GetChildren"));
        // Anything but a proper reply gives an empty list, so an object that has vanished in the
        // meantime counts as one without children.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QList<Node>>(reply.arguments().constFirst());
    }

    QString role(const Node &node) const
    {
        const QDBusMessage reply = call(node, Accessible, QStringLiteral("GetRoleName"));
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

    // The name is a property and not a method, so it is fetched through the standard properties
    // interface and arrives wrapped in a variant that has to be opened.
    QString name(const Node &node) const
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {Accessible, QStringLiteral("Name")});
        return reply.arguments().isEmpty()
            ? QString()
            : qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
    }

    // ATSPI_STATE_ACTIVE and ATSPI_STATE_SHOWING.
    static constexpr int Active = 1;
    // Numbers of bits, not masks; hasState() does the shifting.
    static constexpr int Showing = 25;

    bool hasState(const Node &node, int state) const
    {
        const QDBusMessage reply = call(node, Accessible, QStringLiteral("GetState"));
        if (reply.arguments().isEmpty())
            return false;
        const auto words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
        // AT-SPI sends the states as 32-bit words, lowest bits first. Only the first word is
        // looked at, so `state` must be below 32; Showing, for example, tests 1u << 25.
        return !words.isEmpty() && (words.constFirst() & (1u << state));
    }

    bool showing(const Node &node) const { return hasState(node, Showing); }

    QRect extents(const Node &node) const
    {
        // Coordinate type 0 asks for positions on the screen, not within the window. xdotool moves
        // the pointer in the same coordinates, so the results can be used for clicks as they are.
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                        {QVariant::fromValue(uint(0))});
        if (reply.arguments().isEmpty())
            return {};
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        box.beginStructure();
        box >> x >> y >> w >> h;
        box.endStructure();
        return QRect(x, y, w, h);
    }

    // The program's windows and popups: the children of its application object.
    QList<Node> windows() const
    {
        // The registry's root lists the programs on this bus. The test starts a single one, so the
        // first is taken; before it has registered, the result is empty and a waiting caller tries
        // again.
        const QList<Node> programs = children({QStringLiteral("org.a11y.atspi.Registry"),
                                               QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
        return programs.isEmpty() ? QList<Node>() : children(programs.constFirst());
    }

    // The title must match in full and the window must be showing. Finding none is normal while
    // the program starts, so callers poll this until their time is up.
    std::optional<Node> window(const QString &title) const
    {
        for (const Node &w : windows()) {
            // A frame, or a filler where the window is a plain widget.
            if (name(w) == title && showing(w))
                return w;
        }
        return std::nullopt;
    }

    // The popup menu that came into view since `since` announcements and shows still.
    std::optional<Node> openPopup(qsizetype since) const
    {
        // Starting at `since` leaves out menus opened earlier. Role and state are asked for
        // afresh, as other objects are announced too and a menu may have closed since its
        // announcement.
        for (qsizetype i = since; i < m_announcements.shown.size(); ++i) {
            const Node &node = m_announcements.shown.at(i);
            if (role(node) == QLatin1String("popup menu") && showing(node))
                return node;
        }
        return std::nullopt;
    }

    // To be taken before a menu is opened and handed to openPopup() afterwards.
    qsizetype announced() const { return m_announcements.shown.size(); }

    // Appends all descendants, each parent ahead of its children; `node` itself is not included.
    // Every object costs a call over the bus.
    void collect(const Node &node, QList<Node> &out) const
    {
        for (const Node &c : children(node)) {
            out << c;
            collect(c, out);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_daemon;
    QProcess m_program;
    // A QDBusConnection has no default constructor, so it begins as an unconnected one and is
    // replaced once the address is known.
    QDBusConnection m_a11y{QString()};
    Announcements m_announcements;
    QString m_failure;
};

// Runs one xdotool command line against the given display. False covers a tool that does not
// start, takes more than ten seconds or reports an error, for example when a search finds no
// window.
bool xdotool(const QStringList &arguments, const QByteArray &display)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

}

// All tests share one desktop and one running program, started in initTestCase(). Each test must
// therefore close the menus it opens and raise the window it needs.
class TestScreenReader : public QObject
{
    Q_OBJECT

    std::optional<Desktop> m_desktop;
    // Declared after the desktop because it uses the desktop's display: it is made later and goes
    // away earlier. Both are optional so that nothing starts before the tools are known to be
    // installed.
    std::optional<Bus> m_bus;

    // A spot of the window's largest leaf that no other part of the window
    // covers: the main window's client area, or a chart.
    QPoint freeSpot(const Node &window) const
    {
        QList<Node> parts;
        m_bus->collect(window, parts);
        QList<QRect> boxes;
        QRect target;
        for (const Node &part : parts) {
            const QRect box = m_bus->extents(part);
            const bool leaf = m_bus->children(part).isEmpty();
            // Compares areas, and only of leaves, because a container would cover its own parts.
            // Between equal areas the first one found stays.
            if (leaf && box.width() * box.height() > target.width() * target.height())
                target = box;
            if (leaf)
                boxes << box;
        }
        // Searches in steps of 4 pixels from a third of the way down, so a target of 600 pixels
        // starting at 0 is searched from y = 200. Without any leaf the target is empty, the loops
        // do not run, and a null point is returned.
        for (int y = target.top() + target.height() / 3; y < target.bottom(); y += 4) {
            for (int x = target.left() + 4; x < target.right(); x += 4) {
                const QPoint spot(x, y);
                // The target's own box is left out of the check, since it contains every spot
                // tried.
                if (std::none_of(boxes.begin(), boxes.end(),
                                 [&](const QRect &b) { return b != target && b.contains(spot); }))
                    return spot;
            }
        }
        return {};
    }

    // The entries of the popup that is open, as the bus gives them: a name each,
    // or "<null>" where an entry leads nowhere.
    QStringList entries(const Node &popup) const
    {
        QStringList names;
        for (const Node &entry : m_bus->children(popup)) {
            // Checked first, because the null path has no object behind it that could be asked for
            // a role or a name.
            if (entry.path.path() == NullPath)
                names << QStringLiteral("<null>");
            else if (m_bus->role(entry) != QLatin1String("separator"))
                names << m_bus->name(entry);
        }
        return names;
    }

    // Opens a menu with `open`, reads it, and closes it with Escape.
    QStringList readMenu(const std::function<bool()> &open)
    {
        // Counted before the click; if it were counted after, the menu might already have been
        // announced and would be missed.
        const qsizetype since = m_bus->announced();
        // Failures come back as a marker in angle brackets in place of the entries, so the
        // caller's comparison fails and its report says which step went wrong.
        if (!open())
            return {QStringLiteral("<not clicked>")};
        std::optional<Node> popup;
        // The wait runs the event loop, which lets the announcements come in, and the condition
        // stores the popup it finds for use below.
        if (!QTest::qWaitFor([&] { return (popup = m_bus->openPopup(since)).has_value(); }, 5000))
            return {QStringLiteral("<no menu>")};
        // Read while the menu is open, before Escape takes it away.
        QStringList names = entries(*popup);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")}, m_desktop->display());
        // The next opening must start with no menu on the screen, so the test waits until this one
        // is really gone.
        if (!QTest::qWaitFor([&] { return !m_bus->showing(*popup); }, 5000))
            return {QStringLiteral("<menu stays open>")};
        return names;
    }

    // The window on top and active, as a user's click on its title bar leaves it.
    std::optional<Node> raised(const QString &title)
    {
        // Waits first for the window manager and then for the accessibility bus to call the window
        // active. The search takes a regular expression, so the title is escaped and anchored at
        // both ends: a bare TV would also find "TV Overlay".
        std::optional<Node> frame = m_bus->window(title);
        if (!frame
            || !xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                         '^' + QRegularExpression::escape(title) + '$', QStringLiteral("windowactivate"),
                         QStringLiteral("--sync")},
                        m_desktop->display())
            || !QTest::qWaitFor([&] { return m_bus->hasState(*frame, Bus::Active); }, 5000))
            return std::nullopt;
        return frame;
    }

    // Moves and clicks in one run of the tool, so the pointer is in place when the button goes
    // down. Button 1 is the left one and 3 the right one.
    bool click(QPoint at, const QString &button)
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), button},
                       m_desktop->display());
    }

private slots:
    void initTestCase()
    {
        // A missing tool skips the tests instead of failing them, as it says nothing about the
        // program.
        for (const char *tool : {"Xvfb", "openbox", "dbus-daemon", "xdotool"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (Debian: xvfb, openbox, dbus, xdotool)").arg(tool)));
        }
        // Both types must be registered before the first reply with nodes is unpacked; without
        // that, QtDBus cannot marshal them.
        qDBusRegisterMetaType<Node>();
        qDBusRegisterMetaType<QList<Node>>();
        m_desktop.emplace();
        QVERIFY2(m_desktop->failure().isEmpty(), qPrintable(m_desktop->failure()));
        m_bus.emplace(m_desktop->display());
        QVERIFY2(m_bus->failure().isEmpty(), qPrintable(m_bus->failure()));

        // The program opens a saved record of each mode, so both chart windows show.
        const QDateTime downloaded(QDate(2026, 12, 24), QTime(11, 30), QTimeZone(3600));
        const QString sat = m_bus->folder() + QStringLiteral("/SAT-05.qcrec");
        const QString tv = m_bus->folder() + QStringLiteral("/TV-03.qcrec");
        // The result tests true on an error, hence the negation.
        QVERIFY(!files::writeRecordFile(sat, protocol::Mode::Sat, 5, sim::defaultSatMemory().record(5), downloaded));
        QVERIFY(!files::writeRecordFile(tv, protocol::Mode::Tv, 3, sim::defaultTvMemory().record(3), downloaded));
        // The archive is not opened here; archiveWindowMenus() opens this folder through the
        // program's own dialog.
        writeArchive(m_bus->folder() + QStringLiteral("/archive"), protocol::Mode::Sat, fixturePositions({1, 5}));
        m_bus->start(QStringLiteral(QUORVAN_COLOR_DEMO), {sat, tv});
        for (const QString &title :
             {QStringLiteral("Quorvan Color V2.2"), QStringLiteral("Spec-Memory"), QStringLiteral("TV")})
            QVERIFY2(QTest::qWaitFor([&] { return m_bus->window(title).has_value(); }, 20000), qPrintable(title));
        // The TV record goes into the TV overlay, as "Add To Overlay" puts it there.
        QVERIFY(raised(QStringLiteral("TV")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")}, m_desktop->display()));
        // contextMenus() has a row for this window, so it must be showing before the tests begin.
        QVERIFY(QTest::qWaitFor([&] { return m_bus->window(QStringLiteral("TV Overlay")).has_value(); }, 10000));
    }

    void cleanupTestCase()
    {
        // Ends the program and its buses before the display they run on is taken down.
        m_bus.reset();
        m_desktop.reset();
    }

    // Each row names a window and the entries its menu must begin with. Later entries are not
    // listed, but the test still compares them from one opening to the next.
    void contextMenus_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("main window") << "Quorvan Color V2.2"
                                     << QStringList{"Save All Positions...", "Save All Positions With Reference...",
                                                    "Open Saved Record...", "Open Archive..."};
        QTest::newRow("Spec-Memory") << "Spec-Memory"
                                     << QStringList{"Copy", "Save Picture As...", "Export Data As CSV...",
                                                    "Export Data As Spreadsheet..."};
        QTest::newRow("TV") << "TV"
                            << QStringList{"Copy", "Save Picture As...", "Export Data As CSV...",
                                           "Export Data As Spreadsheet..."};
        QTest::newRow("TV Overlay") << "TV Overlay"
                                    << QStringList{"Copy", "Save Picture As...", "Export Data As CSV...",
                                                   "Export Data As Spreadsheet...", "Clear Overlay"};
    }

    // Every opening of a context menu shows the same entries, each reachable.
    void contextMenus()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, first);
        const std::optional<Node> frame = raised(window);
        QVERIFY(frame);
        const QPoint spot = freeSpot(*frame);
        // A null point means that no uncovered place was found, and a click there would land
        // outside the window.
        QVERIFY(!spot.isNull());
        QStringList before;
        for (int opening = 1; opening <= 3; ++opening) {
            // Moved a little each time, so the pointer is not left on the place of an entry.
            const QPoint at = spot + QPoint(0, 8 * opening);
            const QStringList seen = readMenu([&] { return click(at, QStringLiteral("3")); });
            const QString report = QStringLiteral("opening %1: ").arg(opening) + seen.join(QStringLiteral(", "));
            QVERIFY2(seen.mid(0, first.size()) == first, qPrintable(report));
            // The empty string finds entries that exist but have no name, which a screen reader
            // could not read out.
            QVERIFY2(!seen.contains(QStringLiteral("<null>")) && !seen.contains(QString()), qPrintable(report));
            // The first opening has nothing to be compared with; from the second on, the whole
            // menu must equal the one before.
            if (opening > 1)
                QCOMPARE(seen, before);
            before = seen;
        }
    }

    // The Archive window's list and pictures each have a menu of their own.
    void archiveWindowMenus()
    {
        const QString folder = m_bus->folder() + QStringLiteral("/archive");
        // The shortcut belongs to the main window, so that window has to be active first.
        QVERIFY(raised(QStringLiteral("Quorvan Color V2.2")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")}, m_desktop->display()));
        // The file dialog, as a user types the folder's path into it.
        QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("^Open Archive$")},
                        m_desktop->display()));
        // With its last slash the completer has no folder to offer, and Return chooses.
        QVERIFY(xdotool({QStringLiteral("type"), folder + u'/'}, m_desktop->display()));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, m_desktop->display()));
        // The title holds the full path of the folder, which contains characters with a meaning in
        // regular expressions; raised() escapes them.
        const QString title = QStringLiteral("Archive - SAT - ") + folder;
        QVERIFY2(QTest::qWaitFor([&] { return m_bus->window(title).has_value(); }, 10000), qPrintable(title));
        const std::optional<Node> frame = raised(title);
        QVERIFY(frame);
        QList<Node> parts;
        m_bus->collect(*frame, parts);
        QList<QRect> views;
        for (const Node &part : parts) {
            // The two views are recognised by their roles on the bus: one is a tree and one a
            // list, in whichever order they are met.
            if (QStringList{"tree", "list"}.contains(m_bus->role(part)))
                views << m_bus->extents(part);
        }
        // Fails if a view is missing or another of these roles turns up, so the loop below cannot
        // pass by having nothing to do.
        QCOMPARE(views.size(), 2);
        const QStringList entries{"Compare With Archive...", "Save Report As PDF...", "Overlay Selected Positions"};
        for (const QRect &view : views) {
            for (int opening = 1; opening <= 3; ++opening) {
                // Clicks low in the view, shifted by 8, 16 and 24 pixels. A view of 400 pixels
                // that starts at 100 gets its first click at 100 + 300 + 8 = 408.
                const QPoint at(view.center().x(), view.top() + view.height() * 3 / 4 + 8 * opening);
                const QStringList seen = readMenu([&] { return click(at, QStringLiteral("3")); });
                // The whole menu is compared here, not just its beginning, so a missing, added or
                // nameless entry shows.
                QVERIFY2(seen == entries,
                         qPrintable(QStringLiteral("opening %1 at %2,%3: ").arg(opening).arg(at.x()).arg(at.y())
                                    + seen.join(", ")));
            }
        }
    }

    void menuBarMenus_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("main window, Comport") << "Quorvan Color V2.2" << "Comport" << QStringList{"Search"};
        QTest::newRow("Spec-Memory, View") << "Spec-Memory" << "View" << QStringList{"Grid", "Thick", "Cursor"};
        QTest::newRow("TV, Windows") << "TV" << "Windows" << QStringList{"Main"};
    }

    // The drop-down menus of the menu bars, opened with the mouse again and again.
    void menuBarMenus()
    {
        QFETCH(QString, window);
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        const std::optional<Node> frame = raised(window);
        QVERIFY(frame);
        QList<Node> parts;
        m_bus->collect(*frame, parts);
        QRect title;
        for (const Node &part : parts) {
            // The titles in a menu bar have the role of a menu item, so the name decides which of
            // them is meant.
            if (m_bus->role(part) == QLatin1String("menu item") && m_bus->name(part) == menu)
                title = m_bus->extents(part);
        }
        // An empty rectangle means that no such title was found; its centre would be no place to
        // click.
        QVERIFY2(!title.isEmpty(), qPrintable(menu));
        for (int opening = 1; opening <= 3; ++opening) {
            // The left button on the same title each time; readMenu() has closed the menu before
            // the next round, so the click opens it again and does not close it.
            const QStringList seen = readMenu([&] { return click(title.center(), QStringLiteral("1")); });
            QVERIFY2(seen == items, qPrintable(QStringLiteral("opening %1: ").arg(opening) + seen.join(", ")));
        }
    }
};

// The test draws nothing itself and talks to the program over D-Bus, so it needs an event loop but
// no GUI application. It can therefore start without a display and create its own.
QTEST_GUILESS_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
