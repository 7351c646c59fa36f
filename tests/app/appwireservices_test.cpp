#include "app/actionfixture.h"
#include "frame/browserview.h"
#include "net/expatmywire.h"
#include "net/wireservices.h"
#include "server/mysystem.h"
#include "support/eventloopwait.h"
#include "support/fakeloginreplies.h"
#include "support/onworker.h"
#include "tree/mytree.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A logged-in "win32" server selected in the World View: the server whose
// list takes the process ids that replies announce.
class ServerPidTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        system = addLoggedInCancellingServer(server);
        ASSERT_NE(system, nullptr);
    }

    // The request ids the server was told to cancel.
    QStringList cancelledIds() const {
        QStringList ids;
        for (const auto& request : fakelogin::RequestsOf(server, fakelogin::kCancelQuery)) {
            const QByteArray text = request.query + '&' + request.body;
            const qsizetype at = text.indexOf("RequestID=");
            ids << (at >= 0 ? QString::fromUtf8(text.mid(at + 10).split('&').first()) : QString());
        }
        return ids;
    }

    FakeVelnixServer server;
    CMySystem* system = nullptr;
};

TEST_F(ServerPidTest, IdsFromAWorkerAreHeldForTheirOwnerAndCancelledWhenItRemovesThem) {
    const int owner = 0;
    const int stranger = 0;
    onWorker([&] {
        WireServices().AddServerPid(&owner, 42);
        return 0;
    });
    EXPECT_EQ(system->GetServerProcesses().Registrant(42), &owner);

    onWorker([&] {
        WireServices().RemoveServerPid(&stranger, 42);
        return 0;
    });
    EXPECT_EQ(system->GetServerProcesses().Registrant(42), &owner);
    EXPECT_TRUE(cancelledIds().isEmpty());

    onWorker([&] {
        WireServices().RemoveServerPid(&owner, 42);
        return 0;
    });
    EXPECT_EQ(system->GetServerProcesses().Registrant(42), nullptr);
    EXPECT_EQ(cancelledIds(), QStringList{QStringLiteral("42")});
}

TEST_F(ServerPidTest, AReplyReadOnAWorkerCancelsItsServerJobWhenItsRootEnds) {
    ASSERT_TRUE(onWorker([] {
        CExpatMyWire reply;
        return reply.ParseXML(QStringLiteral("<tree pid=\"4711\"><item/></tree>"));
    }));
    EXPECT_EQ(system->GetServerProcesses().Registrant(4711), nullptr);
    EXPECT_EQ(cancelledIds(), QStringList{QStringLiteral("4711")});
}

// A page's process goes to the server the page was loaded for: another
// server selected since (its own grid shown, the page left in the browser)
// gets none, nor does one selected after the page's server was deleted.
// It went to whichever server was selected when the page told it.
TEST_F(ServerPidTest, APagesProcessGoesToTheServerThePageWasLoadedFor) {
    constexpr quint32 kPid = 77;
    FakeVelnixServer otherServer;
    QTreeWidgetItem* otherEntry = nullptr;
    CMySystem* other = addLoggedInCancellingServer(otherServer, &otherEntry);
    ASSERT_NE(other, nullptr);
    CMyTree& tree = app->Tree();
    // The program is up: its pages are asked for their fields.
    app->SetUp(true);
    CBrowserView browser;
    const struct {
        const char* since;
        bool deleted;
    } cases[] = {{"another server selected", false}, {"its server deleted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        QTreeWidgetItem* entry = tree.FindSystemByHost(u"127.0.0.1"_qs, server.Port(), nullptr);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(tree.SelectItem(entry, true), 1);
        bool loaded = false;
        const QMetaObject::Connection watch = QObject::connect(
            &browser, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = ok; });
        browser.setHtml(u"<form name='BigForm'><input name='pid' value='%1'></form>"_qs.arg(kPid));
        ASSERT_TRUE(waitInEventLoop([&] { return loaded; }, 30000));
        QObject::disconnect(watch);
        // The page tells its process when asked.
        ASSERT_EQ(browser.GetFormFieldValue(u"pid"_qs, u"BigForm"_qs), QString::number(kPid));
        if (c.deleted) {
            tree.DeleteItem(entry);
            system = nullptr;
        }
        {
            // Selected without showing it: the page stays in the browser.
            const QSignalBlocker quiet(tree.GetTreeCtrl());
            tree.GetTreeCtrl()->setCurrentItem(otherEntry);
        }
        browser.RegisterServerPid();
        EXPECT_EQ(other->GetServerProcesses().Registrant(kPid), nullptr);
        if (system != nullptr) {
            EXPECT_EQ(system->GetServerProcesses().Registrant(kPid),
                      static_cast<const void*>(&browser));
        }
    }
}

}  // namespace
