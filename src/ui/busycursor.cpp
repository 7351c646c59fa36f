#include "ui/busycursor.h"

#include "ui/uibridge.h"
#include "ui/uiservices.h"

namespace {

void sendBusy(int state) {
    if (!HaveUiServices()) {
        return;
    }
    CUiBridge& bridge = UiServices().Bridge();
    // Another thread posts: the UI thread may be joining it.
    if (bridge.onUiThread()) {
        bridge.Send(UiMessage::Busy, static_cast<quintptr>(state));
    } else {
        bridge.Post(UiMessage::Busy, static_cast<quintptr>(state));
    }
}

}  // namespace

CBusyCursor::CBusyCursor(int) {
    sendBusy(kBusyBegins);
}

CBusyCursor::~CBusyCursor() {
    sendBusy(kBusyEnds);
}
