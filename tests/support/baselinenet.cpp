// The net floor's baseline: wire classes reach the application's services
// for boxes, actions and the cancel flag. Every test starts with recording
// services installed, whatever an earlier test's application left.

#include "support/baseline.h"
#include "support/recordingwireservices.h"

namespace {

class BaselineWireServices : public ::testing::EmptyTestEventListener {
public:
    BaselineWireServices() {
        // A box nobody answers.
        m_services.popupAnswer = 0;
    }
    void OnTestStart(const ::testing::TestInfo&) override { SetWireServices(&m_services); }

private:
    RecordingWireServices m_services;
};

[[maybe_unused]] const bool registered = baseline::AddListener(
    []() -> ::testing::TestEventListener* { return new BaselineWireServices; });

}  // namespace
