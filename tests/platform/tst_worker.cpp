// SPDX-License-Identifier: MIT
// Blocking work on a worker thread while the window's thread waits: results
// and failures come back, the busy pointer shows only for long work and goes
// back however the work ends.

#include "Exceptions.h"
#include "Worker.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Longer than the grace before the pointer turns busy.
void longPause()
{
    QThread::msleep(3 * worker::busyAfter.count());
}

std::optional<Qt::CursorShape> pointerShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

} // namespace

class TestWorker : public QObject
{
    Q_OBJECT

    std::optional<Qt::CursorShape> shapeWhileBusy;
    int busyCount = 0;

private Q_SLOTS:
    void init()
    {
        shapeWhileBusy.reset();
        busyCount = 0;
        worker::setBusyHook([this] {
            ++busyCount;
            shapeWhileBusy = pointerShape();
        });
    }

    void cleanup()
    {
        worker::clearHooks();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void quickWorkReturnsItsResultFromAnotherThread()
    {
        QThread *caller = QThread::currentThread();
        const auto [result, thread] = runOnWorker([] { return std::pair(u"fait"_s, QThread::currentThread()); });
        QCOMPARE(result, u"fait"_s);
        QVERIFY(thread != caller);
        QCOMPARE(busyCount, 0);
        QCOMPARE(pointerShape(), std::nullopt);
    }

    void longWorkShowsTheBusyPointerUntilItEnds()
    {
        worker::setStartHook(longPause);
        QCOMPARE(runOnWorker([] { return 42; }), 42);
        QCOMPARE(busyCount, 1);
        QCOMPARE(shapeWhileBusy, Qt::WaitCursor);
        QCOMPARE(pointerShape(), std::nullopt);
    }

    void failuresComeBackAndThePointerWithThem_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::newRow("quick failure") << false;
        QTest::newRow("failure after the pointer turned busy") << true;
    }

    void failuresComeBackAndThePointerWithThem()
    {
        QFETCH(bool, slow);
        if (slow)
            worker::setStartHook(longPause);
        // A pointer of the caller's own stays once the work is over.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        try {
            runOnWorker([] { throw EWriteError(Messages::writeError()); });
            QFAIL("the failure was lost");
        } catch (const EWriteError &error) {
            QCOMPARE(error.Message(), Messages::writeError());
        }
        QCOMPARE(busyCount, slow ? 1 : 0);
        if (slow)
            QCOMPARE(shapeWhileBusy, Qt::WaitCursor);
        QCOMPARE(pointerShape(), Qt::CrossCursor);
    }

    void workWhoseResultIsNeverTakenIsWaitedFor()
    {
        std::atomic<bool> done = false;
        {
            const WorkerTask<void> task([&done] {
                QThread::msleep(50);
                done = true;
            });
        }
        QVERIFY(done);
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
