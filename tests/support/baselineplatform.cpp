// The platform floor's baseline: the program registers its URL schemes with
// the web engine before its application exists, and so does every test
// binary that may show a page.

#include "platform/webschemes.h"
#include "support/baseline.h"

namespace {

[[maybe_unused]] const bool registered = baseline::AddSetup(&RegisterWebSchemes);

}  // namespace
