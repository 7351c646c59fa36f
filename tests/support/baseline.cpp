#include "support/baseline.h"

#include <vector>

namespace baseline {
namespace {

// Function-local, so that registrations from other files' static
// initialisers find them made whatever the order of initialisation.
std::vector<void (*)()>& Setups() {
    static std::vector<void (*)()> setups;
    return setups;
}

std::vector<::testing::TestEventListener* (*)()>& ListenerMakers() {
    static std::vector<::testing::TestEventListener* (*)()> makers;
    return makers;
}

}  // namespace

bool AddSetup(void (*setup)()) {
    Setups().push_back(setup);
    return true;
}

bool AddListener(::testing::TestEventListener* (*make)()) {
    ListenerMakers().push_back(make);
    return true;
}

void RunSetups() {
    for (void (*setup)() : Setups()) {
        setup();
    }
}

void AppendListeners(::testing::TestEventListeners& listeners) {
    for (::testing::TestEventListener* (*make)() : ListenerMakers()) {
        listeners.Append(make());
    }
}

}  // namespace baseline
