// SPDX-License-Identifier: MIT
// Blocking work on a worker thread while the window's thread waits: results
// and failures come back, the busy pointer shows only for long work and goes
// back however the work ends; while it waits the window paints and refuses
// input, Escape gives the wait up unless the work has been kept, closing the
// window gives it up and closes it, and a late result is dropped, as is the
// work of a task dropped untaken.

#include "platform/core/Exceptions.h"
#include "platform/Worker.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Longer than the grace before the pointer turns busy.
void longPause()
{
    QThread::msleep(3 * worker::BusyAfter.count());
}

std::optional<Qt::CursorShape> pointerShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// A window that counts what it paints.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Work that goes on only when the test lets it, as on a share that does not
// answer; released at the latest when the test ends.
struct Gate
{
    std::shared_ptr<QSemaphore> open = std::make_shared<QSemaphore>();
    ~Gate() { open->release(1000); }
};

} // namespace

class TestWorker : public QObject
{
    Q_OBJECT

    std::optional<Qt::CursorShape> shapeWhileBusy;
    int busyCount = 0;
    std::optional<worker::BusyHook> recordBusy;

private Q_SLOTS:
    void init()
    {
        shapeWhileBusy.reset();
        busyCount = 0;
        recordBusy.emplace([this] {
            ++busyCount;
            shapeWhileBusy = pointerShape();
        });
    }

    void cleanup()
    {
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

    // Work shorter than the quiet wait lets no event through: the handler
    // that waited goes on before anything posted earlier runs.
    void shortWorkLetsNoEventThrough()
    {
        bool ran = false;
        const auto markRan = [&ran] { ran = true; };
        QMetaObject::invokeMethod(this, markRan, Qt::QueuedConnection);
        QCOMPARE(runOnWorker([] {
                     QThread::msleep(1);
                     return 3;
                 }),
                 3);
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void longWorkShowsTheBusyPointerUntilItEnds()
    {
        const worker::StartHook slow(longPause);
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
        const worker::StartHook pause(slow ? std::function<void()>(longPause) : nullptr);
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

    void theWindowPaintsRefusesTheMouseAndKeepsKeysWhileItWaits()
    {
        PaintCounter window;
        auto *button = new QPushButton(u"Ok"_s, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        const Gate gate;
        int paintsWhileWaiting = 0;
        const worker::BusyHook busy([&] {
            const int before = window.paints;
            window.update();
            QTRY_VERIFY(window.paints > before);
            paintsWhileWaiting = window.paints - before;
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::keyClick(button, Qt::Key_Space);
            gate.open->release();
        });
        runOnWorker([open = gate.open] { open->acquire(); });
        QVERIFY(paintsWhileWaiting > 0);
        QCOMPARE(clicks, 0);
        // The key comes once the wait is over; the click is gone.
        QTRY_COMPARE(clicks, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }

    void keysTypedDuringWaitsAreAppliedInTheOrderTyped()
    {
        QLineEdit box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The first key applied starts a wait of its own, during which one
        // more key is typed: it must come after those typed before it.
        bool waitedAgain = false;
        connect(&box, &QLineEdit::textEdited, this, [&] {
            if (std::exchange(waitedAgain, true))
                return;
            const Gate gate;
            const worker::BusyHook busy([&] {
                QTest::keyClick(&box, Qt::Key_C);
                gate.open->release();
            });
            runOnWorker([open = gate.open] { open->acquire(); });
        });
        const Gate gate;
        const worker::BusyHook busy([&] {
            QTest::keyClicks(&box, u"ab"_s);
            gate.open->release();
        });
        runOnWorker([open = gate.open] { open->acquire(); });
        QCOMPARE(box.text(), QString());
        QTRY_COMPARE(box.text(), u"abc"_s);
        QVERIFY(waitedAgain);
    }

    void escapeDropsTheKeysTypedBeforeIt()
    {
        QLineEdit box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const Gate gate;
        const worker::BusyHook busy([&box] {
            QTest::keyClicks(&box, u"ab"_s);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        QVERIFY_THROWS_EXCEPTION(EAbandoned, runOnWorker([open = gate.open] { open->acquire(); }));
        QTest::keyClick(&box, Qt::Key_X);
        QCoreApplication::processEvents();
        QCOMPARE(box.text(), u"x"_s);
    }

    void escapeGivesUpAndTheLateResultIsDropped()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Gate gate;
        auto keptLate = std::make_shared<std::optional<bool>>();
        const worker::BusyHook busy([&window] { QTest::keyClick(&window, Qt::Key_Escape); });
        try {
            runOnWorker([open = gate.open, keptLate](WorkerState &state) {
                open->acquire();
                *keptLate = state.keep();
                return 1;
            });
            QFAIL("the wait was not given up");
        } catch (const EAbandoned &error) {
            QCOMPARE(error.Message(), Messages::operationAbandoned());
        }
        QCOMPARE(pointerShape(), std::nullopt);
        gate.open->release();
        QTRY_COMPARE(worker::running(), 0);
        QCOMPARE(*keptLate, std::optional(false));
    }

    // Escape typed once the work has ended, while the news of its end still
    // waits in the window's queue: the work is done, and its result stands.
    void escapeAfterTheWorkEndedKeepsItsResult()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(worker::running(), 0);
        const Gate gate;
        const worker::BusyHook busy([&] {
            gate.open->release();
            // Without handling events: the end of the work stays queued.
            while (worker::running() > 0)
                QThread::msleep(1);
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QCOMPARE(runOnWorker([open = gate.open] {
                     open->acquire();
                     return 5;
                 }),
                 5);
    }

    void escapeCannotGiveUpWorkOnceKept()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Gate kept;
        const Gate gate;
        const worker::BusyHook busy([&] {
            kept.open->acquire();
            QTest::keyClick(&window, Qt::Key_Escape);
            gate.open->release();
        });
        const int result = runOnWorker([kept = kept.open, open = gate.open](WorkerState &state) {
            const bool keep = state.keep();
            kept->release();
            open->acquire();
            return keep ? 7 : 0;
        });
        QCOMPARE(result, 7);
    }

    void closingTheWindowGivesUpSilentlyAndClosesIt()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Gate gate;
        bool stillShownAfterClose = false;
        const worker::BusyHook busy([&] {
            window.close();
            stillShownAfterClose = window.isVisible();
        });
        try {
            runOnWorker([open = gate.open] { open->acquire(); });
            QFAIL("the wait was not given up");
        } catch (const EAbort &) {
        }
        // The window closes once the waiting handler has unwound, and even
        // work that was already kept does not hold it open.
        QVERIFY(stillShownAfterClose);
        QTRY_VERIFY(!window.isVisible());
        gate.open->release();
        QTRY_COMPARE(worker::running(), 0);
    }

    // Dropping a task never holds the window's thread, even while its work
    // does not answer: the work is given up and ends on its own.
    void workWhoseResultIsNeverTakenIsDroppedWithoutWaiting()
    {
        const Gate gate;
        std::atomic<bool> done = false;
        {
            const WorkerTask<void> task([open = gate.open, &done] {
                open->acquire();
                done = true;
            });
        }
        QVERIFY(!done);
        gate.open->release();
        QTRY_COMPARE(worker::running(), 0);
        QVERIFY(done);
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
