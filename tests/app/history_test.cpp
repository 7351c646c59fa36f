/*
 * Tests the back and forward list of CHistory, its URL trail, the page and playback script built
 * from that trail, and the URL trail dialog that saves both. The history fixture gives each test a
 * fresh CHistory in a temporary home. Its clock reads the fixture's `now`, and its replay callback
 * records each locator it is asked to show. The trail tests feed URLs in and check the copy or
 * page that comes back. The script tests also run the built script under /bin/sh, with a browser
 * stub that writes down its arguments.
 */
#include "app/history.h"
#include "app/appfixture.h"
#include "app/playbackscript.h"
#include "app/urltrail.h"
#include "settings/buildstamp.h"
#include "settings/preferences.h"
#include "support/childprocess.h"
#include "support/eventloopwait.h"
#include "support/temphome.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

namespace {

class HistoryTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        // The clock is read through `this`, so a test that moves `now` moves the history's time;
        // the trail test's 5 seconds show up as the "005" in its entry's name.
        history = std::make_unique<CHistory>([this] { return now; });
        // Records every locator, in order, so a test can check which entries going back or forward
        // showed.
        history->SetReplay([this](const QString& locator) {
            replayed << locator;
            return 1;
        });
    }
    // The history is destroyed before the temporary home is torn down, so anything it does on
    // destruction still finds that home.
    void TearDown() override {
        history.reset();
        TempHomeTest::TearDown();
    }

    // Positions run from 1 to HistoryCount, not from 0.
    QStringList locators() const {
        QStringList all;
        for (int i = 1; i <= history->HistoryCount(); ++i) {
            all << history->LocatorAt(i);
        }
        return all;
    }

    qint64 now = 1'000'000;
    std::unique_ptr<CHistory> history;
    QStringList replayed;
};

// Three visits leave the cursor at 3; going back twice shows 2, then 1; a third step back returns
// 0 and shows nothing. Adding 4 at cursor 1 drops 2 and 3, which leaves two entries with the
// cursor at 2.
TEST_F(HistoryTest, VisitingAfterGoingBackDropsTheForwardEntries) {
    for (const char* locator : {"grid:/1", "grid:/2", "grid:/3"}) {
        history->AddCURL(QString::fromUtf8(locator));
    }
    EXPECT_EQ(history->GotoPreviousCURL(), 1);
    EXPECT_EQ(history->GotoPreviousCURL(), 1);
    EXPECT_EQ(history->GotoPreviousCURL(), 0) << "nothing before the first";
    EXPECT_EQ(replayed, (QStringList{"grid:/2", "grid:/1"}));
    EXPECT_EQ(history->AddCURL(QStringLiteral("grid:/4")), 2);
    EXPECT_EQ(locators(), (QStringList{"grid:/1", "grid:/4"}));
    EXPECT_EQ(history->Cursor(), 2);
    EXPECT_EQ(history->GotoNextCURL(), 0) << "nothing after the last";
}

TEST_F(HistoryTest, CurrentLocatorAndReplaysAreNotAdded) {
    history->AddCURL(QStringLiteral("grid:/1"));
    // Visiting the current locator again, or an empty one, leaves the count at 1.
    EXPECT_EQ(history->AddCURL(QStringLiteral("grid:/1")), 1);
    EXPECT_EQ(history->AddCURL(QString()), 1);
    history->AddCURL(QStringLiteral("grid:/2"));
    // Going back from 2 shows 1, and the "1x" this replay adds while it is being shown is not
    // kept.
    history->SetReplay([this](const QString& locator) {
        // Rendering a replayed locator adds it again: ignored.
        history->AddCURL(locator + u'x');
        return 1;
    });
    history->GotoPreviousCURL();
    EXPECT_EQ(locators(), (QStringList{"grid:/1", "grid:/2"}));
}

TEST_F(HistoryTest, TrailRecordsRelativeURLsOfTheCurrentServer) {
    // The current server has a user, a password and a base URL. Relative URLs are joined to that
    // base, and the user and password go into the two extras.
    history->SetServerLookup([] {
        return CHistory::TrailServer{true, "ops", "pw", "http://h:81"};
    });
    now += 5;
    history->AddToURLTrail(QStringLiteral("/cmi/Services?Action=X"));
    // The repeated URL and "about:blank" are dropped. The URL of another host is kept whole as the
    // value of the second entry.
    history->AddToURLTrail(QStringLiteral("/cmi/Services?Action=X"));
    history->AddToURLTrail(QStringLiteral("about:blank"));
    history->AddToURLTrail(QStringLiteral("http://other/y"));
    const KPROPS trail = history->TrailCopy();
    ASSERT_EQ(trail.Count(), 2);
    EXPECT_EQ(trail.GetNameAt(0), QStringLiteral("005|http://h:81/cmi/Services?Action=X"));
    EXPECT_EQ(trail.GetExtra1At(0), QStringLiteral("ops"));
    EXPECT_EQ(trail.GetExtra2At(0), QStringLiteral("pw"));
    EXPECT_EQ(trail.GetValueAt(1), QStringLiteral("http://other/y"));
}

TEST_F(HistoryTest, TrailFromAnotherThreadArrivesWithoutWaiting) {
    // The worker's entry is only in the trail after the event loop has run, so the test waits for
    // it rather than reading it at once.
    std::thread worker([this] { history->AddToURLTrail(QStringLiteral("http://h/from-worker")); });
    worker.join();
    ASSERT_TRUE(waitInEventLoop([this] { return history->TrailCopy().Count() == 1; }));
    EXPECT_EQ(history->TrailCopy().GetValueAt(0), QStringLiteral("http://h/from-worker"));
}

TEST_F(HistoryTest, TrailPageEscapesEveryUrlAsHtml) {
    history->AddToURLTrail(QStringLiteral("http://h/a?x=1&y=2"));
    history->AddToURLTrail(QStringLiteral("http://h/\"><script>"));
    history->AddToURLTrail(QStringLiteral("http://h/?q=&lt;b&gt;"));
    CPreferences prefs;
    const QString html = history->GetURLTrailHTML(prefs);
    // Entries are split on "\n\r\n", newest first: [003] is the last URL added. Text that is
    // already escaped, such as "&lt;", is escaped again to "&amp;lt;".
    const QStringList entries = html.split(QStringLiteral("\n\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 3);
    const struct {
        int entry;
        const char* link;
    } cases[] = {
        {0,
         "<small>[003]</small> <a href= \"http://h/?q=&amp;lt;b&amp;gt;\" target=\"_blank\">"
         "<small>http://h/?q=&amp;lt;b&amp;gt;</small></a><br>"},
        {1,
         "<small>[002]</small> <a href= \"http://h/&quot;&gt;&lt;script&gt;\" target=\"_blank\">"},
        {2,
         "<small>[001]</small> <a href= \"http://h/a?x=1&amp;y=2\" target=\"_blank\"><small>"
         "http://h/a?x=1&amp;y=2</small></a><br>"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(entries[c.entry].contains(QString::fromUtf8(c.link)))
            << entries[c.entry].toStdString();
    }
}

TEST_F(HistoryTest, PlaybackScriptLines) {
    const CPlaybackFacts facts{GetVersionString(true), "host1", "2026-01-02 03:04:05"};
    // An empty trail gives only the header: no RunOne line and "less than a second".
    KPROPS empty;
    const QString header = CPlaybackScript::Build(empty, facts);
    EXPECT_TRUE(header.startsWith(QStringLiteral("#! /bin/sh\n")));
    EXPECT_TRUE(header.contains(QStringLiteral("total seconds: less than a second")));
    EXPECT_TRUE(header.contains(QStringLiteral("recorded on: host1 at 2026-01-02 03:04:05")));
    EXPECT_FALSE(header.contains(QStringLiteral("RunOne  ")));

    KPROPS trail;
    // Each name starts with its seconds. They are padded to three places in RunOne, and the last
    // one, 130, gives the total "2 mins, 10 secs". An argument with a space or a quote is quoted
    // the sh way, each quote written as '\''.
    trail.Add(QStringLiteral("007|http://h/x"), QStringLiteral("http://h/x"));
    trail.Add(QStringLiteral("012|http://h/y"), QStringLiteral("http://h/y"), QStringLiteral("ops"),
              QStringLiteral("pw"));
    trail.Add(QStringLiteral("130|http://h/it's"), QStringLiteral("http://h/it's"),
              QStringLiteral("ops"), QStringLiteral("p w"));
    const QString script = CPlaybackScript::Build(trail, facts);
    EXPECT_TRUE(
        script.endsWith(QStringLiteral("RunOne   7 'http://h/x'\n"
                                       "RunOne  12 -auth=ops:pw 'http://h/y'\n"
                                       "RunOne 130 '-auth=ops:p w' 'http://h/it'\\''s'\n")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("total seconds: 2 mins, 10 secs")))
        << script.toStdString();
}

// The script as sh runs it, with a browser stub that writes its arguments.
TEST_F(HistoryTest, PlaybackScriptPassesEveryArgumentWhole) {
    const QString out = root() + QStringLiteral("/lynx-args.txt");
    // The stub appends each argument on its own bracketed line, so any word splitting or expansion
    // by sh would show as extra or changed lines.
    const QString lynx =
        writeFile(QStringLiteral("lynx-stub"),
                  ("#!/bin/sh\nprintf '[%s]\\n' \"$@\" >> '" + out + "'\n").toUtf8());
    QFile::setPermissions(lynx, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    KPROPS trail;
    trail.Add(QStringLiteral("003|http://h/it's here?a=1&b=$HOME"),
              QStringLiteral("http://h/it's here?a=1&b=$HOME"), QStringLiteral("ops"),
              QStringLiteral("p w'd"));
    const QString script = writeFile(QStringLiteral("playback.sh"),
                                     CPlaybackScript::Build(trail, {"b", "h", "r"}).toUtf8());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LYNX points the script at the stub instead of a real browser.
    environment.insert(QStringLiteral("LYNX"), lynx);
    ChildProcess sh;
    ASSERT_TRUE(sh.Start(QStringLiteral("/bin/sh"),
                         {script, QStringLiteral("-run"), QStringLiteral("-nosleep")},
                         ChildProcess::Output::Captured, environment));
    ASSERT_TRUE(waitInEventLoop([&] { return !sh.IsRunning(); }, 30000));
    EXPECT_EQ(sh.ExitCode(), 0) << sh.Read(0).toStdString();
    // The text must arrive exactly as given: the space, the quotes and "$HOME" all unexpanded,
    // after the "-mime_header" the script adds.
    EXPECT_EQ(readFile(out), QByteArray("[-mime_header]\n[-auth=ops:p w'd]\n"
                                        "[http://h/it's here?a=1&b=$HOME]\n"));

    QByteArray usage;
    // Without -run the script prints its usage and exits with 1.
    EXPECT_EQ(RunChildProcess(QStringLiteral("/bin/sh"), {script}, usage, 30000), 1)
        << "nothing runs without -run";
    EXPECT_TRUE(usage.contains("playback script for ZRM wire protocol"));
}

}  // namespace

namespace {

using URLTrailDialogTest = AppFixture;

TEST_F(URLTrailDialogTest, SavesThePageAndTheScriptAndReportsAFailedWrite) {
    app->History().AddToURLTrail(QStringLiteral("http://h/first"));
    CURLTrail dialog(app->History(), app->Prefs());
    // The default paths are playback.txt and playback.sh.
    EXPECT_TRUE(dialog.TextPathEdit().text().endsWith(QStringLiteral("/playback.txt")));
    EXPECT_TRUE(dialog.ScriptPathEdit().text().endsWith(QStringLiteral("/playback.sh")));

    dialog.TextPathEdit().setText(root() + QStringLiteral("/trail.txt"));
    dialog.ScriptPathEdit().setText(root() + QStringLiteral("/trail.sh"));
    EXPECT_TRUE(dialog.SaveText());
    EXPECT_TRUE(dialog.SaveScript());
    const QByteArray page = readFile(root() + QStringLiteral("/trail.txt"));
    EXPECT_TRUE(page.contains("http://h/first")) << page.toStdString();
    // The saved page has no carriage returns, although the trail page itself separates its entries
    // with "\n\r\n".
    EXPECT_FALSE(page.contains('\r'));
    EXPECT_TRUE(readFile(root() + QStringLiteral("/trail.sh")).endsWith("'http://h/first'\n"));
    // `boxes` holds the message boxes the app fixture caught; a successful save shows none.
    EXPECT_TRUE(boxes.empty());

    // A directory as the file path makes the write fail, which shows exactly one box.
    dialog.TextPathEdit().setText(root());
    EXPECT_FALSE(dialog.SaveText());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Write Failed."));
}

}  // namespace
