#include "framework/guardedptr.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Watched : CGuardedObject {
    int value = 0;
};

// A handle reads its object while it lives and null once it went, even while
// copies of the object live on: a copy, made or assigned, is another object
// with a life of its own.
TEST(GuardedPtrTest, ReadsNullOnceItsObjectWentWhateverCopiesLive) {
    auto object = std::make_unique<Watched>();
    const CGuardedPtr<Watched> handle(object.get());
    ASSERT_EQ(handle.get(), object.get());
    const Watched copy = *object;
    const CGuardedPtr<const Watched> ofCopy(&copy);
    Watched assigned;
    const CGuardedPtr<Watched> ofAssigned(&assigned);
    assigned = *object;
    object.reset();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(handle);
    EXPECT_EQ(ofCopy.get(), &copy);
    EXPECT_EQ(ofAssigned.get(), &assigned);
    EXPECT_EQ(CGuardedPtr<Watched>().get(), nullptr);
    EXPECT_EQ(CGuardedPtr<Watched>(nullptr).get(), nullptr);
}

}  // namespace
