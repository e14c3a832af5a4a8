#include "files/safewrite.h"
#include "jobs/steppedjob.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// What came of a ChunkJob.
struct ChunkResult
{
    int chunksWritten = 0;
    bool cancelled = false;
    std::optional<QString> writeError;
};

// A job as the program's are: it gathers a file's chunks a step each and
// writes the file whole after the last. Each step notes the pass of the event
// loop it ran in.
class ChunkJob : public jobs::Job<ChunkResult>
{
public:
    ChunkJob(const QString &path, const QList<QByteArray> &chunks, const int &pass)
    {
        const auto next = [n = chunks.size()](qsizetype done) {
            return done < n ? QStringLiteral("Chunk %1").arg(done + 1) : QStringLiteral("Writing");
        };
        setProgress({0, int(chunks.size()), next(0)});
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            addStep([this, i, chunks, next, &pass] {
                passes << pass;
                m_bytes += chunks[i];
                setProgress({int(i) + 1, int(chunks.size()), next(i + 1)});
            });
        }
        addStep([this, path] { m_writeError = files::writeWhole(path, m_bytes); });
    }

    QList<int> passes;

protected:
    ChunkResult result() override { return {int(passes.size()), isCancelled(), m_writeError}; }

private:
    QByteArray m_bytes;
    std::optional<QString> m_writeError;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

}

class TestSteppedJob : public QObject
{
    Q_OBJECT

private slots:
    // Cancelled from its progress, as a progress box does, once `cancelAt`
    // chunks are in, or never.
    void runsAStepAPass_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("to the end") << -1 << QByteArray("abc")
                                    << QStringList{"0/3 Chunk 1", "1/3 Chunk 2", "2/3 Chunk 3", "3/3 Writing"};
        QTest::newRow("cancelled before the first") << 0 << QByteArray("old") << QStringList{"0/3 Chunk 1"};
        QTest::newRow("cancelled mid-way")
            << 2 << QByteArray("old") << QStringList{"0/3 Chunk 1", "1/3 Chunk 2", "2/3 Chunk 3"};
        QTest::newRow("cancelled after the last chunk")
            << 3 << QByteArray("old") << QStringList{"0/3 Chunk 1", "1/3 Chunk 2", "2/3 Chunk 3", "3/3 Writing"};
    }

    void runsAStepAPass()
    {
        QFETCH(int, cancelAt);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, progress);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("out.bin");
        QVERIFY(files::writeWhole(path, "old") == std::nullopt);
        // Ticks once a pass of the event loop.
        int pass = 0;
        QTimer ticks;
        ticks.setInterval(0);
        connect(&ticks, &QTimer::timeout, this, [&pass] { ++pass; });
        ticks.start();

        ChunkJob job(path, {"a", "b", "c"}, pass);
        QStringList told;
        connect(&job, &jobs::SteppedJob::progressChanged, this, [&](const jobs::Progress &p) {
            told << QString("%1/%2 %3").arg(p.done).arg(p.total).arg(p.text);
            if (p.done == cancelAt)
                job.cancel();
        });
        const ChunkResult result = job.run();

        QCOMPARE(told, progress);
        QCOMPARE(result.cancelled, cancelAt >= 0);
        QCOMPARE(result.chunksWritten, cancelAt >= 0 ? cancelAt : 3);
        QCOMPARE(result.writeError, std::nullopt);
        QCOMPARE(contentOf(path), file);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"});
        // The event loop was served between each step and the next.
        for (qsizetype i = 1; i < job.passes.size(); ++i)
            QVERIFY2(job.passes[i] > job.passes[i - 1], qPrintable(QString("step %1").arg(i)));
    }

    // The work of a step off the thread runs in a thread of its own while this
    // one's event loop goes on: here the work waits for a timer of this thread.
    void runsWorkOffThread()
    {
        QSemaphore released;
        QTimer::singleShot(0, this, [&released] { released.release(); });
        QThread *worker = nullptr;
        bool served = false;
        jobs::runOffThread([&] {
            worker = QThread::currentThread();
            served = released.tryAcquire(1, 5000);
        });
        QVERIFY(worker != nullptr);
        QVERIFY(worker != QThread::currentThread());
        QVERIFY(served);
    }
};

QTEST_GUILESS_MAIN(TestSteppedJob)
#include "tst_steppedjob.moc"
