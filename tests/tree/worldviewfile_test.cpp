#include "tree/worldviewfile.h"
#include "settings/preferencesfixture.h"
#include "support/eventloopwait.h"
#include "support/fakeftpserver.h"
#include "support/fakevelnixserver.h"
#include "support/recordingwireservices.h"
#include "support/recordingworldviewsite.h"
#include "support/sanitizedbuild.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

QString declaration() {
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_qs;
}

const QByteArray kSavedWorldView =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tree>\n"
    "  <root label='World View'>\n"
    "    <folder label='Lab'>\n"
    "      <system label='Alpha' server-type='.' hostname='alpha' web-port='8080' "
    "protocol='http'>\n"
    "      </system>\n"
    "    </folder>\n"
    "    <folder label='Empty'>\n"
    "    </folder>\n"
    "  </root>\n"
    "</tree>\n";

class WorldViewFileTest : public PreferencesFixture {
protected:
    void SetUp() override {
        PreferencesFixture::SetUp();
        prefs.RestorePrefs();
        tree.AttachTreeCtrl(&control);
        tree.AddRootItem(u"World View"_qs);
        file.SetSite(&viewSite);
    }

    QString written() const {
        QString out;
        tree.WriteXML(out, 0, nullptr);
        return out;
    }
    QString saved(const QString& name = u"Mine.zwv"_qs) const {
        return writeFile(name, kSavedWorldView);
    }

    RecordingWireServices services;
    RecordingWorldViewSite viewSite;
    QTreeWidget control;
    CMyTree tree;
    CWorldViewFile file{prefs, tree};
};

TEST_F(WorldViewFileTest, SavedFileIsTheDeclarationAndTheTree) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    tree.SetModified();
    const QString path = root() + u"/Lab/Views/Field Office.zwv"_qs;
    QDir().mkpath(root() + u"/Lab/Views"_qs);
    prefs.SetString(u"ZWV"_qs, path + u"|extra"_qs);
    ASSERT_EQ(file.SaveWorldView(false), 1);
    EXPECT_EQ(readFile(path), kSavedWorldView);
    EXPECT_FALSE(tree.IsModified());
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), path);
    // The recent key keeps the case of the path.
    EXPECT_EQ(prefs.GetString(u"ZWV:"_qs + path), path);
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_TRUE(viewSite.prompts.isEmpty());
}

TEST_F(WorldViewFileTest, ReadBackGivesTheSameWorldView) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    EXPECT_FALSE(tree.IsModified());
    EXPECT_EQ(control.topLevelItem(0)->text(0), u"World View");
    EXPECT_EQ(declaration() + written(), QString::fromUtf8(kSavedWorldView));
}

TEST_F(WorldViewFileTest, FilesInEveryFormTheyMayBeWrittenInLoadAsOneWorldView) {
    const QByteArray body =
        "<tree>\n  <root label='World View'>\n    <folder label='Z\xC3\xBCrich'>\n"
        "    </folder>\n  </root>\n</tree>\n";
    const QByteArray utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const QByteArray latin1Body = QString::fromUtf8(body).toLatin1();
    const struct {
        const char* form;
        QByteArray contents;
    } cases[] = {
        {"as saved", utf8Declaration + body},
        {"byte-order mark", "\xEF\xBB\xBF" + utf8Declaration + body},
        {"carriage returns", QByteArray(utf8Declaration + body).replace("\n", "\r\n")},
        {"space before all", "\n  \t" + utf8Declaration + body},
        {"no declaration", body},
        {"UTF-8 declared as Latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + body},
        {"Latin-1 bytes", "<?xml version='1.0' encoding='ISO-8859-1'?>" + latin1Body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_EQ(file.LoadWorldView(writeFile(u"Form.zwv"_qs, c.contents)), 1)
            << file.GetErrorText().toStdString();
        EXPECT_EQ(written(), QString::fromUtf8(body));
    }
}

TEST_F(WorldViewFileTest, SavingAWorldViewFromTheWebWritesTheDefaultFile) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    prefs.SetString(u"ZWV"_qs, u"http://views.example/Shared.zwv"_qs);
    ASSERT_EQ(file.SaveWorldView(false), 1);
    const QString defaultPath = CPreferences::GetDefaultWorldViewPath();
    EXPECT_EQ(readFile(defaultPath), kSavedWorldView);
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), defaultPath);
}

TEST_F(WorldViewFileTest, AskingForThePathCanBeCancelled) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    tree.SetModified();
    EXPECT_EQ(file.SaveWorldView(true), 0);
    EXPECT_TRUE(tree.IsModified());
    viewSite.newWorldViewUnsaved = true;
    viewSite.chosenPath = root() + u"/Chosen.zwv"_qs;
    ASSERT_EQ(file.SaveWorldView(false), 1);
    EXPECT_EQ(readFile(*viewSite.chosenPath), kSavedWorldView);
    EXPECT_FALSE(viewSite.newWorldViewUnsaved);
    EXPECT_EQ(viewSite.prompts.size(), 2);
}

// A save writes its text as it makes it: a World View of many pieces, with
// labels of characters that UTF-8 writes in two, three and four bytes and
// characters written escaped, is saved byte for byte as the file it was
// read from.
TEST_F(WorldViewFileTest, AWorldViewOfManyPiecesIsSavedWhole) {
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n  <root label='World View'>\n";
    for (int folder = 0; folder < 5000; ++folder) {
        text += "    <folder label='Z\xC3\xBCrich &amp; \xE2\x82\xAC \xF0\x9F\x98\x80 " +
                QByteArray::number(folder) + "'>\n    </folder>\n";
    }
    text += "  </root>\n</tree>\n";
    ASSERT_EQ(file.LoadWorldView(writeFile(u"Large.zwv"_qs, text)), 1);
    ASSERT_EQ(control.topLevelItem(0)->childCount(), 5000);
    tree.SetModified();
    const QString path = root() + u"/Saved.zwv"_qs;
    prefs.SetString(u"ZWV"_qs, path);
    ASSERT_EQ(file.SaveWorldView(false), 1);
    EXPECT_EQ(readFile(path), text);
}

TEST_F(WorldViewFileTest, FailedSaveWarnsAndKeepsTheChangedMark) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    tree.SetModified();
    const QString blocker = writeFile(u"blocker"_qs, "a file, not a folder");
    const QString path = blocker + u"/View.zwv"_qs;
    prefs.SetString(u"ZWV"_qs, path);
    EXPECT_EQ(file.SaveWorldView(false), 0);
    EXPECT_TRUE(tree.IsModified());
    ASSERT_EQ(viewSite.warnings.size(), 1);
    EXPECT_EQ(viewSite.warnings[0], u"Could not save changes to World View:\r\n    "_qs + path);
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), path);
}

TEST_F(WorldViewFileTest, ATreeWithoutRootIsNeverWritten) {
    const QString path = saved();
    prefs.SetString(u"ZWV"_qs, path);
    tree.RemoveItem(tree.RootLevel());
    EXPECT_EQ(file.SaveWorldView(false), 0);
    EXPECT_EQ(readFile(path), kSavedWorldView);
}

TEST_F(WorldViewFileTest, UnreadableWorldViewsLeaveTreeAndFileAlone) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    const QString before = written();
    const QByteArray damaged =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n"
        "  <root label='World View'>\n    <folder label='Lab'>\n</tree>\n";
    // Cut short where it was being written: the reason and line say where.
    const QByteArray truncated =
        QByteArray(kSavedWorldView).left(kSavedWorldView.indexOf("</folder>"));
    const struct {
        QString address;
        QString error;
        QString detail;
    } cases[] = {
        {writeFile(u"Damaged.zwv"_qs, damaged), u"Could not read World View: "_qs, u"line 5"_qs},
        {writeFile(u"Truncated.zwv"_qs, truncated), u"Not a World View: "_qs,
         u"\nno element found at line 7, column 4\nCheck the file at that line"_qs},
        {writeFile(u"Other.xml"_qs, "<grid></grid>"), u"Not a World View: "_qs,
         u"\nThe file holds no World View tree."_qs},
        {root() + u"/Missing.zwv"_qs, u"Could not read file: "_qs,
         u"\nNo such file or directory"_qs},
        {root(), u"Could not read file: "_qs, u"\nIt is a folder, not a file."_qs},
        {u"mailto:someone@example.org"_qs, u"Bogus URL for WorldView: "_qs, QString()},
    };
    for (const auto& c : cases) {
        clearLog();
        EXPECT_EQ(file.LoadWorldView(c.address), 0) << c.address.toStdString();
        // What the read and the log say is the reason, never that the read
        // broke off.
        EXPECT_FALSE(tree.GetParseError().contains(u"broke off"))
            << tree.GetParseError().toStdString();
        EXPECT_FALSE(logText().contains(u"broke off")) << logText().toStdString();
        for (const QString& line : c.detail.split(u'\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(logText().contains(line)) << logText().toStdString();
        }
        EXPECT_TRUE(file.GetErrorText().startsWith(c.error + c.address))
            << file.GetErrorText().toStdString();
        EXPECT_TRUE(file.GetErrorText().contains(c.detail)) << file.GetErrorText().toStdString();
        EXPECT_EQ(written(), before);
        EXPECT_FALSE(tree.IsModified());
    }
    // Nothing changed, so leaving the program leaves the user's file as it was.
    prefs.SetString(u"ZWV"_qs, cases[0].address);
    EXPECT_EQ(file.SaveOnExit(), 1);
    EXPECT_TRUE(viewSite.questions.isEmpty());
    EXPECT_EQ(readFile(cases[0].address), damaged);
}

TEST_F(WorldViewFileTest, LoadsOverHttpWithTheStoredCredentials) {
    FakeVelnixServer server;
    ASSERT_TRUE(server.IsListening());
    server.RequireBasicAuth("viewer", "s3cret");
    server.Script("/views/Shared.zwv", FakeVelnixServer::Reply::Xml(kSavedWorldView));
    const QString address = server.BaseUrl() + u"/views/Shared.zwv"_qs;
    prefs.SetCredentials(address, u"viewer"_qs, u"s3cret"_qs);
    ASSERT_EQ(file.LoadWorldView(address + u"|note"_qs), 1) << file.GetErrorText().toStdString();
    EXPECT_EQ(declaration() + written(), QString::fromUtf8(kSavedWorldView));
}

// A server's World View that does not come, or never ends, downloads while
// the program handles its events, and the cancel flag (raised by Stop and
// by the exit) ends it, whether the server has answered yet or not: the
// World View shown stays, no box says the download failed, and a restore
// tries no other World View after it.
TEST_F(WorldViewFileTest, AStoppedDownloadChangesNothing) {
    const QString good = saved();
    ASSERT_EQ(file.LoadWorldView(good), 1);
    const QString before = written();
    prefs.SetString(u"ZWV:"_qs + good, good);
    FakeVelnixServer server;
    ASSERT_TRUE(server.IsListening());
    FakeVelnixServer::Reply silent;
    silent.holdReply = true;
    silent.holdLimit = std::chrono::minutes(10);
    const FakeVelnixServer::Reply endless = FakeVelnixServer::Reply::Endless(
        "<?xml version=\"1.0\"?>\n<tree>\n  <root label='World View'>\n"
        "    <folder label='Never'>\n",
        "</folder></root></tree>\n");
    const struct {
        const char* name;
        FakeVelnixServer::Reply reply;
    } cases[] = {{"before the server answers", silent}, {"while the reply comes", endless}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script("/views/Slow.zwv", c.reply);
        server.ClearRequests();
        const QString address = server.BaseUrl() + u"/views/Slow.zwv"_qs;
        prefs.SetString(u"ZWV"_qs, address);
        const auto stopOnceAsked = [&] {
            QTimer::singleShot(0, [&] {
                EXPECT_TRUE(waitInEventLoop([&] { return !server.Requests().empty(); }, 10000));
                services.cancelFlag = 1;
            });
        };
        viewSite.calls.clear();

        stopOnceAsked();
        EXPECT_EQ(file.OpenWorldView(address), 0);
        EXPECT_TRUE(file.WasStopped());
        EXPECT_EQ(written(), before);
        EXPECT_FALSE(tree.IsModified());
        EXPECT_TRUE(viewSite.warnings.isEmpty()) << viewSite.warnings.join(u'|').toStdString();

        services.cancelFlag = 0;
        stopOnceAsked();
        EXPECT_EQ(file.RestoreWorldView(), 0) << "the recent World View is not loaded instead";
        EXPECT_EQ(written(), before);
        services.cancelFlag = 0;
    }
    // Each held request waits for a release of its own.
    server.ReleaseChunks(4);
}

// A read of a file that the cancel flag stops changes nothing and says why
// it stopped; like a stopped download it needs no box.
TEST_F(WorldViewFileTest, AStoppedReadOfAFileChangesNothing) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    const QString before = written();
    const QString other =
        writeFile(u"Other.zwv"_qs, QByteArray(kSavedWorldView).replace("Lab", "Lib"));
    services.cancelFlag = 1;
    EXPECT_EQ(file.OpenWorldView(other), 0);
    EXPECT_TRUE(file.WasStopped());
    EXPECT_EQ(file.GetErrorText(), u"Could not read World View: "_qs + other +
                                       u"\nstopped, the work under way was cancelled"_qs);
    EXPECT_TRUE(viewSite.warnings.isEmpty()) << viewSite.warnings.join(u'|').toStdString();
    EXPECT_EQ(written(), before);
    services.cancelFlag = 0;
    EXPECT_EQ(file.LoadWorldView(other), 1);
    EXPECT_NE(written(), before);
}

// A save while an opened World View goes in ends its fill and writes the
// World View shown before; the open then ends as a stopped one, with no box.
// It read its whole file again, and filled again, the World View saved
// over by the one it had just been ended for.
TEST_F(WorldViewFileTest, ASaveWhileAnOpenedWorldViewGoesInEndsTheOpen) {
    const QString shown = saved();
    ASSERT_EQ(file.LoadWorldView(shown), 1);
    prefs.SetString(u"ZWV"_qs, shown);
    tree.AddFolderItem(tree.GetRootItem(), u"Mine"_qs);
    tree.SetModified();
    const QString before = written();
    const QString other =
        writeFile(u"Other.zwv"_qs, QByteArray(kSavedWorldView).replace("Lab", "Lib"));
    tree.SetMainTree(true);
    tree.SetTurnTime(std::chrono::milliseconds(0));
    bool savedMeanwhile = false;
    bool filledAgain = false;
    services.onPump = [&] {
        if (!tree.IsFilling()) {
            return;
        }
        if (savedMeanwhile) {
            filledAgain = true;
            return;
        }
        savedMeanwhile = true;
        EXPECT_EQ(file.SaveWorldView(false), 1);
    };
    EXPECT_EQ(file.OpenWorldView(other), 0);
    services.onPump = nullptr;
    EXPECT_TRUE(savedMeanwhile);
    EXPECT_FALSE(filledAgain) << "the file was read and filled again";
    EXPECT_TRUE(file.WasStopped());
    EXPECT_TRUE(viewSite.warnings.isEmpty()) << viewSite.warnings.join(u'|').toStdString();
    EXPECT_EQ(written(), before);
    EXPECT_EQ(declaration() + written(), QString::fromUtf8(readFile(shown)));
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), shown);
}

// A restore that falls back on a recent World View makes that one current
// once it is in, whatever the settings did while it went in: they grew,
// moving their entries, and the address was read from where the entry had
// been.
TEST_F(WorldViewFileTest, ARecentWorldViewRestoredWhileTheSettingsGrowBecomesCurrent) {
    const QString good = saved();
    prefs.SetString(u"ZWV"_qs, root() + u"/Gone.zwv"_qs);
    prefs.SetString(u"ZWV:"_qs + good, good);
    tree.SetMainTree(true);
    bool grown = false;
    services.onPump = [&] {
        if (tree.IsFilling() && !grown) {
            grown = true;
            for (int i = 0; i < 1000; ++i) {
                prefs.SetInt(u"Grown%1"_qs.arg(i), i);
            }
        }
    };
    EXPECT_EQ(file.RestoreWorldView(), 1);
    services.onPump = nullptr;
    EXPECT_TRUE(grown);
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), good);
}

// An open whose fill ends inside a loop that runs on (a box's, a dialog's)
// settles its refusal at the fill's end: a World View opened in that loop
// comes after its box, and stays. The box came once that loop had closed,
// after the other open; and a file whose parse was refused was read whole
// again then, and filled over the World View opened meanwhile.
TEST_F(WorldViewFileTest, ARefusedOpenEndsWhereItsFillEnds) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    const QString other =
        writeFile(u"Other.zwv"_qs, QByteArray(kSavedWorldView).replace("Lab", "Lib"));
    const QByteArray damaged =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n"
        "  <root label='World View'>\n    <folder label='Lab'>\n</tree>\n";
    // Read as it comes, this one is refused, and read whole it goes in.
    const QString latin1 = writeFile(
        u"Latin1.zwv"_qs, "<?xml version='1.0' encoding='ISO-8859-1'?>" +
                              QByteArray(kSavedWorldView).replace("Lab", "M\xFCnster").mid(39));
    const struct {
        const char* name;
        std::function<int()> open;
        // The box the refusal shows, if any, before the other open.
        QString box;
    } cases[] = {
        {"refused for good",
         [&] { return file.OpenWorldViewBytes(root() + u"/Damaged.zwv"_qs, damaged); },
         u"Could not read World View: "_qs + root() + u"/Damaged.zwv\nmismatched tag"_qs},
        {"read whole again", [&] { return file.OpenWorldView(latin1); }, QString()},
        {"restored, with a recent one to fall back on",
         [&] {
             prefs.SetString(u"ZWV"_qs, latin1);
             prefs.SetString(u"ZWV:"_qs + saved(), saved());
             return file.RestoreWorldView();
         },
         QString()},
    };
    tree.SetMainTree(true);
    tree.SetTurnTime(std::chrono::milliseconds(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        viewSite.warnings.clear();
        QStringList boxesBeforeOther;
        bool otherOpened = false;
        services.onPump = [&] {
            if (!tree.IsFilling() || otherOpened) {
                return;
            }
            otherOpened = true;
            // The loop of a box shown while the World View is read.
            ASSERT_TRUE(waitInEventLoop([&] { return !tree.IsFilling(); }));
            boxesBeforeOther = viewSite.warnings;
            EXPECT_EQ(file.OpenWorldView(other), 1);
        };
        EXPECT_EQ(c.open(), 0);
        services.onPump = nullptr;
        ASSERT_TRUE(otherOpened);
        EXPECT_TRUE(written().contains(u"Lib"_qs)) << written().toStdString();
        EXPECT_EQ(prefs.GetString(u"ZWV"_qs), other);
        EXPECT_EQ(boxesBeforeOther.size(), c.box.isEmpty() ? 0 : 1)
            << boxesBeforeOther.join(u'|').toStdString();
        if (!c.box.isEmpty() && !boxesBeforeOther.isEmpty()) {
            EXPECT_TRUE(boxesBeforeOther.front().startsWith(c.box))
                << boxesBeforeOther.front().toStdString();
        }
        EXPECT_EQ(viewSite.warnings, boxesBeforeOther);
    }
}

// A pipe's bytes are gone once read: a World View through a pipe that is
// not UTF-8 is refused as it came, and never read again, which would start
// from what the first read left and, while the writer holds the pipe open,
// wait for ever.
TEST_F(WorldViewFileTest, APipeIsReadOnceAndAWorldViewItCannotTakeIsRefused) {
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    const QString before = written();
    const QString path = root() + u"/Latin1.zwv"_qs;
    const QByteArray pipe = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Opened for writing and reading, the pipe needs no reader to open.
    const int writer = ::open(pipe.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const QByteArray latin1 = QByteArray(kSavedWorldView).replace("Lab", "M\xFCnster");
    ASSERT_EQ(::write(writer, latin1.constData(), static_cast<size_t>(latin1.size())),
              latin1.size());
    // A read that waits on regardless is let go after a long while.
    std::mutex lock;
    std::condition_variable ended;
    bool loadEnded = false;
    bool gaveUp = false;
    std::thread guard([&] {
        std::unique_lock held(lock);
        gaveUp =
            !ended.wait_for(held, scaledWait(std::chrono::seconds(60)), [&] { return loadEnded; });
        ::close(writer);
    });
    const int loaded = file.LoadWorldView(path);
    {
        const std::lock_guard held(lock);
        loadEnded = true;
    }
    ended.notify_one();
    guard.join();
    EXPECT_FALSE(gaveUp) << "the pipe was read again";
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(file.WasStopped());
    EXPECT_EQ(file.GetErrorText(), u"Could not read World View: "_qs + path +
                                       u"\nA World View from a pipe is read once, as it comes: "
                                       u"it must be a whole World View in UTF-8."_qs);
    EXPECT_EQ(written(), before);
}

// A World View that comes through a pipe (a shell's "<(...)") and cannot be
// taken says why as a file would: where the parser found it damaged, or
// that it holds no tree.
TEST_F(WorldViewFileTest, APipesWorldViewThatCannotBeTakenSaysWhy) {
    const struct {
        const char* name;
        QByteArray content;
        QString reason;
    } cases[] = {
        {"damaged",
         "<tree>\n  <root label='World View'>\n    <folder label='Lab'>\n  </root>\n</tree>\n",
         u"\nmismatched tag at line 4, column 4"_qs},
        {"no tree", "<grid></grid>\n", u"\nThe file holds no World View tree."_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], c.content.constData(), static_cast<size_t>(c.content.size())),
                  c.content.size());
        ::close(ends[1]);
        const QString path = u"/proc/self/fd/"_qs + QString::number(ends[0]);
        EXPECT_EQ(file.LoadWorldView(path), 0);
        ::close(ends[0]);
        EXPECT_EQ(file.GetErrorText(), u"Could not read World View: "_qs + path + c.reason);
    }
}

// A World View reply that is not read whole is refused and says why: one
// longer than the limit when it passes it, never held whole, and one that
// breaks off with the transfer's reason, which it left out.
TEST_F(WorldViewFileTest, AWorldViewReplyNotReadWholeIsRefusedAndSaysWhy) {
    using Reply = FakeVelnixServer::Reply;
    ASSERT_EQ(file.LoadWorldView(saved()), 1);
    const QString before = written();
    FakeVelnixServer server;
    ASSERT_TRUE(server.IsListening());
    QByteArray huge = "<tree>\n" + QByteArray(CWorldViewFile::kMaxFetchedBytes, ' ') + "</tree>\n";
    server.Script("/views/Huge.zwv", Reply::Xml(huge));
    huge.clear();
    Reply brokenOff = Reply::Xml(kSavedWorldView);
    brokenOff.dropAfterBytes = brokenOff.body.size() / 2;
    server.Script("/views/Broken.zwv", brokenOff);
    const struct {
        const char* path;
        QString reason;
    } cases[] = {
        {"/views/Huge.zwv", u"The reply is larger than 64 MB: it was not read."_qs},
        {"/views/Broken.zwv", u"transfer closed with"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString address = server.BaseUrl() + QString::fromLatin1(c.path);
        EXPECT_EQ(file.LoadWorldView(address), 0);
        EXPECT_FALSE(file.WasStopped());
        EXPECT_TRUE(file.GetErrorText().startsWith(u"Could not read World View: "_qs + address +
                                                   u'\n' + c.reason))
            << file.GetErrorText().toStdString();
        EXPECT_EQ(written(), before);
    }
}

TEST_F(WorldViewFileTest, LoadsOverFtpAsAnonymous) {
    QDir().mkpath(root() + u"/ftp"_qs);
    writeFile(u"ftp/Shared.zwv"_qs, kSavedWorldView);
    FakeFtpServer ftp(root() + u"/ftp"_qs);
    ASSERT_TRUE(ftp.IsListening()) << ftp.Output().toStdString();
    ASSERT_EQ(file.LoadWorldView(ftp.BaseUrl() + u"/Shared.zwv"_qs), 1)
        << file.GetErrorText().toStdString();
    EXPECT_EQ(declaration() + written(), QString::fromUtf8(kSavedWorldView));
}

TEST_F(WorldViewFileTest, RestoreFallsBackToARecentWorldViewAndSelectsTheServer) {
    const QString good = saved();
    prefs.SetString(u"ZWV"_qs, root() + u"/Gone.zwv"_qs);
    prefs.SetString(u"ZWV:"_qs + good, good);
    prefs.SetString(u"CurrentServer"_qs, u"alpha:8080"_qs);
    prefs.SetInt(u"AutoLogin"_qs, 1);
    prefs.SetString(u"CurrentCurl"_qs, u"||World View|Lab|alpha"_qs);
    ASSERT_EQ(file.RestoreWorldView(), 1);
    EXPECT_EQ(prefs.GetString(u"ZWV"_qs), good);
    EXPECT_EQ(tree.GetID(tree.GetSelectedItem()), u"alpha");
    EXPECT_EQ(viewSite.calls,
              (QStringList{u"restoring"_qs, u"login alpha"_qs, u"restored"_qs,
                           u"curl ||World View|Lab|alpha"_qs, u"restoring"_qs, u"restored"_qs}));
}

// A World View through a pipe (a shell's "<(...)") is shown, and never
// made current: the next start read the pipe again and waited for ever on
// a writer that was gone. Having no file, it is saved where the user says,
// never over the World View current before.
TEST_F(WorldViewFileTest, AWorldViewThroughAPipeIsShownButNeverMadeCurrent) {
    const struct {
        const char* how;
        bool restored;  // else opened
    } cases[] = {{"restored from a recent entry an older version left", true}, {"opened", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const QByteArray piped = QByteArray(kSavedWorldView).replace("Lab", "Piped");
        ASSERT_EQ(::write(ends[1], piped.constData(), static_cast<size_t>(piped.size())),
                  piped.size());
        ::close(ends[1]);
        const QString pipe = u"/dev/fd/%1"_qs.arg(ends[0]);
        const QString current = c.restored ? root() + u"/Gone.zwv"_qs : saved(u"Before.zwv"_qs);
        const QByteArray currentBytes = readFile(current);
        prefs.SetString(u"ZWV"_qs, current);
        viewSite.newWorldViewUnsaved = false;
        viewSite.prompts.clear();
        if (c.restored) {
            prefs.SetString(u"ZWV:"_qs + pipe, pipe);
            EXPECT_EQ(file.RestoreWorldView(), 1) << file.GetErrorText().toStdString();
        } else {
            EXPECT_EQ(file.OpenWorldView(pipe), 1) << file.GetErrorText().toStdString();
        }
        ::close(ends[0]);
        EXPECT_NE(tree.FindItemByName(u"Piped"_qs, nullptr), nullptr);
        EXPECT_EQ(prefs.GetString(u"ZWV"_qs), current);
        EXPECT_EQ(file.SaveWorldView(false), 0);
        EXPECT_EQ(viewSite.prompts.size(), 1) << "saved without asking where";
        EXPECT_TRUE(viewSite.warnings.isEmpty()) << viewSite.warnings.join(u'|').toStdString();
        EXPECT_EQ(readFile(current), currentBytes);
    }
}

TEST_F(WorldViewFileTest, RestoreWithoutAWorldViewSelectsNothing) {
    prefs.SetString(u"ZWV"_qs, root() + u"/Gone.zwv"_qs);
    EXPECT_EQ(file.RestoreWorldView(), 0);
    EXPECT_EQ(viewSite.calls, (QStringList{u"restoring"_qs, u"restored"_qs}));
}

TEST_F(WorldViewFileTest, ExitAsksAboutChangesAndSavesOnYes) {
    const QString path = saved();
    prefs.SetString(u"ZWV"_qs, path);
    ASSERT_EQ(file.LoadWorldView(path), 1);
    tree.AddFolderItem(tree.GetRootItem(), u"New"_qs);

    viewSite.answerYes = false;
    EXPECT_EQ(file.SaveOnExit(), 1);
    EXPECT_EQ(readFile(path), kSavedWorldView);
    EXPECT_TRUE(QFile::exists(CPreferences::GetIniPath()));
    ASSERT_EQ(viewSite.questions.size(), 1);
    EXPECT_EQ(viewSite.questions[0],
              u"You are exiting Quillet without saving your World View changes.\r\n\r\n"
              u"Do you want to save your changes?");

    viewSite.answerYes = true;
    EXPECT_EQ(file.SaveOnExit(), 1);
    EXPECT_TRUE(QString::fromUtf8(readFile(path)).contains(u"<folder label='New'>"_qs));
    EXPECT_EQ(viewSite.calls.count(u"columns"_qs), 2);
}

// Exit with nobody to ask keeps the changes beside the World View, never over
// it, and leaves which World View is current alone; no changes, no file.
TEST_F(WorldViewFileTest, UnattendedExitKeepsChangesInTheRecoveryFileBesideTheWorldView) {
    const QString path = saved();
    const QString byDefault = QFileInfo(CPreferences::GetDefaultWorldViewPath())
                                  .dir()
                                  .filePath(u"Quillex-recovered.zwv"_qs);
    const struct {
        QString current;
        bool ownFile;  // else one read from a pipe, or a new one
        QString recovery;
    } cases[] = {
        {path, true, root() + u"/Mine-recovered.zwv"_qs},
        {u"http://views.example/Shared.zwv"_qs, true, byDefault},
        // The current file is the one shown before: nothing to this one.
        {path, false, byDefault},
    };
    for (const auto& c : cases) {
        prefs.SetString(u"ZWV"_qs, c.current);
        viewSite.newWorldViewUnsaved = !c.ownFile;
        ASSERT_EQ(file.LoadWorldView(path), 1);
        EXPECT_EQ(file.KeepChangesForRecovery(), 0);
        EXPECT_FALSE(QFile::exists(c.recovery));

        tree.AddFolderItem(tree.GetRootItem(), u"New"_qs);
        EXPECT_EQ(file.RecoveryPath(), c.recovery);
        ASSERT_EQ(file.KeepChangesForRecovery(), 1);
        EXPECT_TRUE(QString::fromUtf8(readFile(c.recovery)).contains(u"<folder label='New'>"_qs));
        EXPECT_EQ(readFile(path), kSavedWorldView);
        EXPECT_EQ(prefs.GetString(u"ZWV"_qs), c.current);
        EXPECT_TRUE(viewSite.questions.isEmpty());
        EXPECT_TRUE(viewSite.prompts.isEmpty());
        QFile::remove(c.recovery);
    }
}

TEST_F(WorldViewFileTest, ComboOffersRecentWorldViewsThatStillExist) {
    const QString kept = saved(u"Kept.zwv"_qs);
    const QString gone = root() + u"/Gone.zwv"_qs;
    const QString web = u"http://views.example/Shared.zwv"_qs;
    prefs.Settings().Clear();
    prefs.SetString(u"ZWV:"_qs + kept, kept);
    prefs.SetString(u"zwv:"_qs + gone, gone);
    prefs.SetString(u"ZWV:"_qs + web, web);
    prefs.SetString(u"ZWV"_qs, u"HTTP://VIEWS.EXAMPLE/Shared.zwv|x"_qs);
    QComboBox combo;
    EXPECT_EQ(file.FillWorldViewCombo(combo), 2);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), kept);
    EXPECT_EQ(combo.itemText(1), web);
    EXPECT_EQ(combo.itemText(2), u"[Browse or Type new path/URL here]");
    EXPECT_EQ(combo.currentIndex(), 1);

    prefs.SetString(u"ZWV"_qs, root() + u"/kept.zwv"_qs);
    EXPECT_EQ(file.FillWorldViewCombo(combo), 2);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(2), root() + u"/kept.zwv"_qs);
    EXPECT_EQ(combo.currentIndex(), 2);
}

}  // namespace
