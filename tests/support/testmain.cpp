// The shared main of every test binary: a QApplication exists for the whole
// run, on the offscreen platform unless the test environment asks for another,
// and every test starts from the baseline its floors registered.

#include "support/baseline.h"
#include "support/crashreport.h"
#include "support/hangwatch.h"

#include <QApplication>
#include <QThreadPool>

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // First, so that a crash while the binary starts shows too; the listeners
    // own it once it is appended.
    auto* crashes = new crashreport::CCrashReport();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The program ends itself without tearing down when an action worker
    // will not stop: in a test that is a failure, never a run that passed.
    std::at_quick_exit([] {
        std::fputs("The program under test ended the process without tearing down.\n", stderr);
        std::_Exit(EXIT_FAILURE);
    });
    baseline::RunSetups();
    QApplication application(argc, argv);
    // Qt's raster engine fills large areas on the global thread pool, whose
    // threads hand its queue to each other under Qt's own futex locks: the
    // thread sanitizer cannot see them. One pooled thread that never expires
    // keeps that queue on one thread; nothing of ours runs on the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleMock(&argc, argv);
    // The listeners own what they are given; the sites live until the run ends.
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    baseline::AppendListeners(listeners);
    listeners.Append(new hangwatch::CHangWatch());
    listeners.Append(crashes);
    return RUN_ALL_TESTS();
}
