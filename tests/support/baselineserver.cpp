// The server floor's baseline: server entries of the World View are full
// sessions, and a session reaches the program around it through its site.
// Every test starts with a recording site installed; a test or application
// that installs its own puts it back when done.

#include "support/baseline.h"
#include "support/recordingmysystemsite.h"

#include <memory>

namespace {

class BaselineMySystemSite : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        m_site = std::make_unique<RecordingMySystemSite>();
    }
    // Called after the test's fixture is gone.
    void OnTestEnd(const ::testing::TestInfo&) override { m_site.reset(); }

private:
    std::unique_ptr<RecordingMySystemSite> m_site;
};

[[maybe_unused]] const bool registered = baseline::AddListener(
    []() -> ::testing::TestEventListener* { return new BaselineMySystemSite; });

}  // namespace
