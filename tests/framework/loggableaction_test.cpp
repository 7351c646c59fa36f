#include "framework/loggableaction.h"

#include <gtest/gtest.h>

namespace {

// A password field is masked wherever an action can carry it, and only
// there: the user, the command and the rest of an action stay readable.
TEST(LoggableActionTest, MasksThePasswordFieldsOfTheActionsThatCarryOne) {
    struct Case {
        const char* action;
        const char* logged;
    };
    const Case cases[] = {
        {"login=ops/pw", "login=ops/********"},
        {"Curl:Login= ops / p/w|x,y", "Curl:Login= ops /********"},
        {"//World View|Lab|login=ops/pw", "//World View|Lab|login=ops/********"},
        {"tab:add,Again,login=ops/pw", "tab:add,Again,login=ops/********"},
        {"newserver=Lab/http/h/80/ops/pw", "newserver=Lab/http/h/80/ops/********"},
        {"NEWSERVER=Lab/http/h/80/ops/p/w", "NEWSERVER=Lab/http/h/80/ops/********"},
        {"newserver=Lab/http/h/80/ops", "newserver=Lab/http/h/80/ops"},
        {"login=ops", "login=ops"},
        {"login=ops/", "login=ops/"},
        {"loginall", "loginall"},
        {"message=a/b/c/d/e/f", "message=a/b/c/d/e/f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoggableAction(QString::fromUtf8(c.action)), QString::fromUtf8(c.logged))
            << c.action;
    }
}

}  // namespace
