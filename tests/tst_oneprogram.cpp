#include "app/oneprogram.h"

#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// What the first start takes from a later one over its local socket: file
// paths in a message of its own making, nothing else.
class TestOneProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_first = app::OneProgram::claim(QStringLiteral("tst_oneprogram"), {},
                                         [](QString &) { return qc_handoff_entry(); });
        QVERIFY(m_first);
        QVERIFY(!m_first->isListening());
        m_first->listen();
        QVERIFY(m_first->isListening());
        m_first->setReceiver([this](const QStringList &files) { m_received << files; });
#ifdef Q_OS_WIN
        // A pipe of the user's: the name and 16 hexadecimal digits of the user's.
        QVERIFY(QRegularExpression(QStringLiteral("^tst_oneprogram-[0-9a-f]{16}$"))
                    .match(app::OneProgram::serverName(QStringLiteral("tst_oneprogram")))
                    .hasMatch());
#else
        // The user's runtime folder holds the socket.
        QCOMPARE(app::OneProgram::serverName(QStringLiteral("tst_oneprogram")),
                 m_runtime.filePath(QStringLiteral("tst_oneprogram.socket")));
#endif
    }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("dropped");
        // What the first start takes from it.
        QTest::addColumn<QStringList>("files");
        const QByteArray hello = QByteArrayLiteral("QuorvanColor open\0");
        const QByteArray end = QByteArrayLiteral("\0");
        QTest::newRow("two files") << hello + QByteArrayLiteral("/a/SAT-05.qcrec\0/b c/\xc3\xa9.qcrec\0") + end << false
                                   << QStringList{"/a/SAT-05.qcrec", QString::fromUtf8("/b c/\xc3\xa9.qcrec")};
        QTest::newRow("no file") << hello + end << false << QStringList{};
        // 1 MiB whole, and one byte more.
        const QByteArray longest = '/' + QByteArray(1048576 - hello.size() - 3, 'a');
        QTest::newRow("1 MiB") << hello + longest + end + end << false << QStringList{QString::fromLatin1(longest)};
        QTest::newRow("over 1 MiB") << hello + longest + 'a' + end + end << true << QStringList();
        QTest::newRow("another greeting")
            << QByteArrayLiteral("QuorvanColor 0pen\0/a.qcrec\0\0") << true << QStringList();
        QTest::newRow("no greeting") << QByteArrayLiteral("/a.qcrec\0\0") << true << QStringList();
        QTest::newRow("a relative path") << hello + QByteArrayLiteral("a.qcrec\0") + end << true << QStringList();
        QTest::newRow("not UTF-8") << hello + QByteArrayLiteral("/\xff.qcrec\0") + end << true << QStringList();
        QTest::newRow("bytes after the end") << hello + QByteArrayLiteral("/a.qcrec\0\0/b") << true << QStringList();
    }

    // A message taken is answered by closing the connection; one dropped is
    // dropped with the connection, and what comes next is taken as ever.
    void messages()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, dropped);
        QFETCH(QStringList, files);
        m_received.clear();
        send(message);
        const QStringList next{QStringLiteral("/next.qcrec")};
        send(QByteArrayLiteral("QuorvanColor open\0/next.qcrec\0\0"));
        QTRY_VERIFY(!m_received.isEmpty() && m_received.last() == next);
        const QList<QStringList> taken = dropped ? QList<QStringList>{next} : QList<QStringList>{files, next};
        QCOMPARE(m_received, taken);
    }

    // A start that connects and never finishes its message is dropped after 5 s.
    void unfinishedMessage()
    {
        m_received.clear();
        QLocalSocket socket;
        socket.connectToServer(app::OneProgram::serverName(QStringLiteral("tst_oneprogram")));
        QVERIFY(socket.waitForConnected(1000));
        socket.write(QByteArrayLiteral("QuorvanColor open\0/a.qcrec\0"));
        QTest::qWait(4000);
        QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 6000);
        QTest::qWait(50);
        QVERIFY(m_received.isEmpty());
    }

private:
    // Sends `message` as a later start would and waits for the first to close
    // the connection; both ends are served by this thread's event loop.
    static void send(const QByteArray &message)
    {
        QLocalSocket socket;
        socket.connectToServer(app::OneProgram::serverName(QStringLiteral("tst_oneprogram")));
        QVERIFY(socket.waitForConnected(1000));
        socket.write(message);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
    }

    QTemporaryDir m_runtime;
    std::unique_ptr<app::OneProgram> m_first;
    QList<QStringList> m_received;
};

QTEST_GUILESS_MAIN(TestOneProgram)
#include "tst_oneprogram.moc"
