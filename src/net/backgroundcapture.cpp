#include "net/backgroundcapture.h"

#include "framework/eventpump.h"
#include "net/mywire.h"
#include "net/wireservices.h"
#include "ui/threadcallqueue.h"

#include <thread>

CCaptureResult CaptureWhileHandlingEvents(const CCaptureRequest& request) {
    CCaptureResult result;
    bool done = false;
    CThreadCallQueue uiCalls;
    std::thread fetcher([&] {
        {
            CMyWire wire;
            wire.SetCaptureLimit(request.maxBytes);
            // Also while the server has not answered yet, when the wire alone
            // would not look at the flag.
            wire.SetStopCheck([] { return WireServices().CancelFlag() != 0; });
            result.fetched = wire.CaptureDocument(request.url, request.user, request.password,
                                                  result.text, false);
            result.errorText = wire.GetErrorText();
        }
        uiCalls.Queue([&done] { done = true; });
    });
    // Events, not a loop of its own: the program's quit ends every running
    // loop, and this wait must still see the fetch to its end, which the
    // exit's cancel flag brings within a moment.
    while (!done) {
        PumpEvents(QEventLoop::WaitForMoreEvents);
    }
    fetcher.join();
    result.stopped = !result.fetched && WireServices().CancelFlag() != 0;
    return result;
}
