/*
 * Drives the chooser panels end to end against a scripted fake server. Each test opens a chooser
 * through the main frame's ShowCurl, works its widgets, and then checks two things: the exact
 * query strings the server logged, and how many rows loaded. SetUp scripts the element and job
 * replies, and the chooser helper casts whatever panel the view currently shows.
 */
#include "app/choosersfixture.h"
#include "dialogs/elemchooser.h"
#include "dialogs/jobchooser.h"
#include "frame/mainframe.h"
#include "frame/myview.h"
#include "grid/mygrid.h"
#include "settings/preferences.h"
#include "support/eventloopwait.h"
#include "support/fakevelnixserver.h"
#include "support/gridreplies.h"
#include "tree/mytree.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The chooser tests' server answers each chooser with a few rows.
class ChoosersTest : public ChoosersFixture {
protected:
    void SetUp() override {
        ChoosersFixture::SetUp();
        // Replies are matched by path and action text. Their row counts of 3 and 2 are the numbers
        // the tests later pass to loaded.
        server.Script("/cmi/Services", "Action=GetElements",
                      FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(3)));
        server.Script("/cmi/Services", "Action=Jobs",
                      FakeVelnixServer::Reply::Xml(MakeTextCellGridReply(2)));
    }
    template <typename Chooser>
    Chooser* chooser() {
        // qobject_cast returns null when the shown panel is a different chooser type, so callers
        // assert on the result.
        return qobject_cast<Chooser*>(frame->GetMyView()->Panel());
    }
};

TEST_F(ChoosersTest, ElementChooserGoesAndRemembersItsState) {
    ASSERT_EQ(frame->ShowCurl(u"ElemChooser:/cmi/Services?Action=GetElements"_qs), 1);
    ASSERT_TRUE(loaded(3));
    // The first query arrives without pressing Go. It carries the wildcard name plus the paging
    // suffix.
    EXPECT_EQ(queries("GetElements"),
              QStringList{u"Action=GetElements&Name=*&Children=notspecified"_qs + kPaging});
    auto* elements = chooser<CElemChooser>();
    ASSERT_NE(elements, nullptr);
    EXPECT_TRUE(elements->GoButton()->isEnabled());

    auto* name = qobject_cast<QLineEdit*>(elements->Control(5236));
    name->clear();
    // keyClicks sends real key events, so the field's filtering applies: "co re;#1*" loses the
    // space, ';' and '#', leaving "core1*".
    QTest::keyClicks(name, u"co re;#1*"_qs);
    EXPECT_EQ(name->text(), u"core1*") << "cleaned as typed";
    QTest::mouseClick(elements->GoButton(), Qt::LeftButton);
    // Go sends its request through the event loop, so the test waits until a second GetElements
    // query is logged.
    ASSERT_TRUE(waitInEventLoop([&] { return queries("GetElements").size() == 2; }));
    EXPECT_EQ(queries("GetElements").last(),
              u"Action=GetElements&Name=core1*&Children=notspecified"_qs + kPaging);

    // The next render of the item finds the name again.
    ASSERT_EQ(frame->ShowCurl(u"ElemChooser:/cmi/Services?Action=GetElements"_qs), 1);
    // The pointer is fetched again because the second ShowCurl may have put a new panel in the
    // view.
    elements = chooser<CElemChooser>();
    EXPECT_EQ(qobject_cast<QLineEdit*>(elements->Control(5236))->text(), u"core1*");
}

TEST_F(ChoosersTest, WithoutAutoGoNothingLoadsBeforeGo) {
    const struct {
        const char16_t* curl;
        QByteArray action;
        const char16_t* query;
        int rows;
    } cases[] = {
        {u"JobChooser:/cmi/Services?Action=Jobs", "Jobs",
         u"Action=Jobs&sun=y&mon=y&tue=y&wed=y&thu=y&fri=y&sat=y&monthly=y"
         u"&enabled=all&subject=*&chunk=1&chunkSize=500&sort=&reverse=no",
         2},
        {u"ElemChooser:/cmi/Services?Action=GetElements", "GetElements",
         u"Action=GetElements&Name=*&Children=notspecified"
         u"&chunk=1&numberOfElementsPerChunk=500&sort=&reverse=no",
         3},
    };
    // AutoGo is cleared before the loop so that neither chooser queries when opened.
    app->Prefs().SetInt(u"AutoGo"_qs, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.constData());
        ASSERT_EQ(frame->ShowCurl(QString::fromUtf16(c.curl)), 1);
        // qWait(0) lets pending events run, so a request sent too early would be logged before the
        // emptiness check.
        QTest::qWait(0);
        EXPECT_TRUE(queries(c.action).isEmpty());
        auto* panel = qobject_cast<CChooserPanel*>(frame->GetMyView()->Panel());
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel->GoButton(), Qt::LeftButton);
        ASSERT_TRUE(loaded(c.rows));
        EXPECT_EQ(queries(c.action), QStringList{QString::fromUtf16(c.query)});
    }
}

TEST_F(ChoosersTest, GridReplySwitchesJobFilters) {
    QByteArray reply = MakeTextCellGridReply(1);
    // The filter list is inserted just ahead of the data element of a one-row reply.
    reply.replace("<data>",
                  "<disable_jobchooser_filters>monthly subj</disable_jobchooser_filters><data>");
    server.Script("/cmi/Services", "Action=Jobs", FakeVelnixServer::Reply::Xml(reply));
    ASSERT_EQ(frame->ShowCurl(u"JobChooser:/cmi/Services?Action=Jobs"_qs), 1);
    ASSERT_TRUE(loaded(1));
    auto* jobs = chooser<CJobChooser>();
    EXPECT_FALSE(jobs->Subject()->isEnabled());
    EXPECT_FALSE(jobs->DayBox(1)->isEnabled()) << "\"monthly\" holds \"mon\"";
    EXPECT_FALSE(jobs->DayBox(7)->isEnabled());
    // Only the filters matched by "monthly subj" turn off: box 0 and the Enabled control stay
    // usable.
    EXPECT_TRUE(jobs->DayBox(0)->isEnabled());
    EXPECT_TRUE(jobs->Enabled()->isEnabled());
}

}  // namespace
