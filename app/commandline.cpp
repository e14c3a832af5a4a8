#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

class Parser
{
public:
    // For the demo m_takesPort stays false and --port is not registered, so giving it there is an
    // unknown option.
    explicit Parser(CommandLineOf of)
        : m_of(of)
#ifndef Q_OS_WIN
        , m_takesPort(of == CommandLineOf::Program)
#endif
    {
        if (of == CommandLineOf::Program) {
            m_parser.setApplicationDescription(
                QStringLiteral("Reads and draws the spectra kept by the Quorvan signal level meter."));
        } else {
            m_parser.setApplicationDescription(
                QStringLiteral("Quorvan Color with a simulated meter as its only serial port, COM1."));
        }
        // "-platform" and the other options of Qt's own stay whole words.
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.addOption(m_help);
        m_parser.addOption(m_version);
        if (m_takesPort)
            m_parser.addOption(m_port);
        m_parser.addPositionalArgument(QStringLiteral("files"),
                                       QStringLiteral("Saved records (.qcrec) to show once the search for the meter "
                                                      "is over, in their order."),
                                       QStringLiteral("[files...]"));
    }

    // False on an error, which fail() reports.
    bool parse(const QStringList &arguments)
    {
        if (!m_parser.parse(arguments)) {
            m_error = m_parser.errorText();
            return false;
        }
        // isSet tells an empty --port from none at all. Without this check both would end as an
        // empty port, which stands for the port table's own device.
        if (m_takesPort && m_parser.isSet(m_port) && m_parser.value(m_port).isEmpty()) {
            m_error = QStringLiteral("The device after '--port' is empty.");
            return false;
        }
        return true;
    }

    // The error may come from options that the application takes for itself.
    bool mayBeQtsOwn() const
    {
        static const QStringList qtOptions{QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
                                           QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                           QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
                                           QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
                                           QStringLiteral("reverse"),       QStringLiteral("session"),
                                           QStringLiteral("display"),       QStringLiteral("geometry"),
                                           QStringLiteral("style"),         QStringLiteral("stylesheet"),
                                           QStringLiteral("widgetcount"),   QStringLiteral("nograb"),
                                           QStringLiteral("dograb"),        QStringLiteral("sync")};
        // One match is enough to put off the error, even beside other unknown options. An error
        // without unknown names, such as an empty --port, gives false and is reported at once.
        const QStringList unknown = m_parser.unknownOptionNames();
        return std::any_of(unknown.begin(), unknown.end(),
                           [](const QString &name) { return qtOptions.contains(name.section(u'=', 0, 0)); });
    }

    // Help or the version, asked for by a command line that parsed.
    bool answersAtOnce() const { return m_parser.isSet(m_help) || m_parser.isSet(m_version); }

    // Help wins when both help and the version are asked for.
    int answer()
    {
        if (m_parser.isSet(m_help))
            std::fputs(qPrintable(m_parser.helpText()), stdout);
        else
            std::printf("%s %s\n", name(), QC_VERSION);
        return 0;
    }

    int fail()
    {
        std::fprintf(stderr, "%s: %s\n\n%s", name(), qPrintable(m_error), qPrintable(m_parser.helpText()));
        return 2;
    }

    // The search goes on without the device, as without a meter, and its status line says no
    // more than "instrument not found...".
    void warnOfAMissingPort() const
    {
        const QString port = m_takesPort ? m_parser.value(m_port) : QString();
        if (!port.isEmpty() && !QFileInfo::exists(port))
            std::fprintf(stderr, "%s: The device %s after '--port' does not exist.\n", name(), qPrintable(port));
    }

    CommandLine commandLine() const
    {
        CommandLine line;
        line.recordFiles = m_parser.positionalArguments();
        // Asked for only where the option was registered; otherwise the port stays empty. If
        // --port is repeated, the last value counts.
        if (m_takesPort)
            line.port = m_parser.value(m_port);
        return line;
    }

    // Also the name under which the program or the demo listens for later starts: the demo
    // never takes a start of the program, nor the program one of the demo.
    const char *name() const { return m_of == CommandLineOf::Program ? "quorvan-color" : "quorvan-color-demo"; }

private:
    CommandLineOf m_of;
    // On Windows the port numbers are the COM ports themselves, with no table to stand in for.
    bool m_takesPort = false;
    QCommandLineParser m_parser;
    QCommandLineOption m_help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end.")};
    QCommandLineOption m_version{{QStringLiteral("v"), QStringLiteral("version")},
                                 QStringLiteral("Show the version and end.")};
    QCommandLineOption m_port{QStringLiteral("port"),
                              QStringLiteral("Search <device> as COM1, in place of /dev/ttyUSB0, for a meter behind "
                                             "a device that the port table does not name (such as /dev/rfcomm0)."),
                              QStringLiteral("device")};
    QString m_error;
};

}

int runWithCommandLine(int argc, char *argv[], CommandLineOf of,
                       const std::function<int(Application &, const CommandLine &)> &run)
{
    // Help, the version and errors need no display, so that they work in a
    // terminal without one: they are answered before the window system is
    // reached. Only arguments that may hold the application's own options
    // (-platform, -style ...) wait until it has taken them.
    {
        QStringList given;
        for (int i = 0; i < argc; ++i)
            given << QString::fromLocal8Bit(argv[i]);
        Parser early(of);
        const bool parsed = early.parse(given);
        if (parsed ? early.answersAtOnce() : !early.mayBeQtsOwn()) {
            const QCoreApplication core(argc, argv);
            return parsed ? early.answer() : early.fail();
        }
    }
    Application application(argc, argv);
    Parser parser(of);
    if (!parser.parse(QCoreApplication::arguments()))
        return parser.fail();
    if (parser.answersAtOnce())
        return parser.answer();
    CommandLine line = parser.commandLine();
    const std::unique_ptr<OneProgram> first = OneProgram::claim(QString::fromLatin1(parser.name()), line.recordFiles);
    if (!first) {
        if (!line.port.isEmpty())
            std::fprintf(stderr, "%s: The files went to the program that runs already; '--port' is left unused.\n",
                         parser.name());
        return 0;
    }
    line.oneProgram = first.get();
    parser.warnOfAMissingPort();
    return run(application, line);
}

}
