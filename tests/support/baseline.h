#pragma once

// What every test of a binary starts from. A test binary links the support
// code of its own floor and the floors below it; each floor's support code
// registers here, from a static initialiser, what the program around that
// floor would have set up (a site installed for every test, a registration
// made before the application exists), and the shared test main applies it.
// A binary thus starts its tests with exactly what its floors need.

#include <gtest/gtest.h>

namespace baseline {

// Runs once before the test main makes its QApplication. Returns true, so
// that a registration can initialise a constant.
bool AddSetup(void (*setup)());
// The test main appends the listener that make() returns, once; the
// listener sets its sites up for every test and owns what it installs.
bool AddListener(::testing::TestEventListener* (*make)());

// Called by the test main.
void RunSetups();
void AppendListeners(::testing::TestEventListeners& listeners);

}  // namespace baseline
