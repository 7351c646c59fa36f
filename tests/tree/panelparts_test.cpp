/*
 * Checks how CPanelParts stores a panel's tabs. Each add returns the new count, so a refused add
 * returns the count it left unchanged. Plain parts keep their name as given, grid and browser
 * parts get "grid:" or "browser:" before their URL, and an empty label is stored as one blank.
 */
#include "tree/panelparts.h"

#include "framework/startedframework.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelParts, PartsAreAddedInTheRenderersForms) {
    CPanelParts parts;
    EXPECT_EQ(parts.AddPart(QStringLiteral("list:"), QString()), 1);
    EXPECT_EQ(parts.GetValueAt(0), QStringLiteral(" ")) << "an empty label is one blank";
    EXPECT_EQ(parts.AddGridPart(QStringLiteral("/cmi/Grid?x=1"), QStringLiteral("Rows")), 2);
    EXPECT_EQ(parts.AddBrowserPart(QStringLiteral("http://h/p"), QString()), 3);
    EXPECT_EQ(parts.GetNameAt(1), QStringLiteral("grid:/cmi/Grid?x=1"));
    EXPECT_EQ(parts.GetValueAt(1), QStringLiteral("Rows"));
    EXPECT_EQ(parts.GetNameAt(2), QStringLiteral("browser:http://h/p"));
}

TEST(PanelParts, EmptyUrlsAddNothing) {
    CPanelParts parts;
    parts.AddPart(QStringLiteral("list:"), QStringLiteral("Folder"));
    // The folder part made the count 1, and both adds with an empty URL return that same 1.
    EXPECT_EQ(parts.AddGridPart(QString(), QStringLiteral("x")), 1);
    EXPECT_EQ(parts.AddBrowserPart(QString(), QStringLiteral("x")), 1);
    EXPECT_EQ(parts.Count(), 1);
}

class PanelPartsTrace : public StartedFrameworkTest {};

// A tab a script adds may run a login: its password stays out of the
// traces of the part list, which name each tab by its action.
TEST_F(PanelPartsTrace, APasswordInATabsActionIsMaskedInTheTraces) {
    // Level 9 makes DumpToLog write the part list's trace, and the check reads that trace: the
    // login's text after the slash must show only as asterisks.
    setDebugLevel(9);
    CPanelParts parts;
    parts.AddPart(u"login=ops/Pl0v3rn-s3cret"_qs, u"Again"_qs);
    parts.DumpToLog(0, u"parts"_qs, u"  "_qs);
    const QString log = logText();
    EXPECT_TRUE(log.contains(u"login=ops/********"_qs)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"Pl0v3rn"_qs)) << log.toStdString();
}

}  // namespace
