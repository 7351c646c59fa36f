// A World View of many server entries read into the tree, against a bare
// expat parse of the same text in the same run:
// - 20,000 servers read the way a World View is loaded (ReplaceFromXML): the
//   ratio of the two (medians of the runs) and the memory each entry takes;
// - 200,000 servers restored by the program at its start: from the restore's
//   start to the window up with the World View in it, against the bare
//   parse, and how long the window went without an event turn meanwhile (the
//   largest gap between two ticks of a 1 ms timer, and the most processor
//   time the UI thread used between two ticks, which a busy machine does
//   not lengthen).
// - a million folders restored by the program at its start: the most memory
//   it held meanwhile, per folder, beyond a World View of one folder, and
//   the longest busy turn of the window meanwhile.
// - 1,400,000 folders each holding a server, right under the root and as
//   14,000 folders of a hundred, restored at start-up: the time of one
//   against the other, which grew with the square of the flat list, to the
//   World View in and to the window up, the busy turns, the one layout of
//   Qt's that cannot be split, and the peak memory per item; and the busy
//   turns of the nested ones opened in the program that holds the flat ones.
// - SIGTERM at moments spread over the fill of the flat folders, from the
//   reading of the file to Qt's one layout: the time the program takes to
//   end.
// Every run checks that the tree holds every folder and server entry under
// its own label, in order. Arguments name the sections to run ("read",
// "restore", "million", "flat", "sigterm"); none runs them all.

#include "app/theapp.h"
#include "benchdisposal.h"
#include "benchhome.h"
#include "benchprocess.h"
#include "benchtools.h"
#include "frame/mainframe.h"
#include "platform/webschemes.h"
#include "support/recordingappservices.h"
#include "tree/asidework.h"
#include "tree/leftview.h"
#include "tree/mytree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <expat.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kServersPerFolder = 100;
constexpr int kRuns = 5;

// The user data is a long that counts the start tags.
void XMLCALL countStart(void* count, const XML_Char*, const XML_Char**) {
    ++*static_cast<long*>(count);
}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}

// Seconds for a bare expat parse with empty handlers of the whole text in
// one call; `elements` counts the start tags.
double bareParse(const QByteArray& text, long& elements) {
    QElapsedTimer timer;
    timer.start();
    XML_Parser parser = XML_ParserCreate(nullptr);
    elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, countStart, ignoreEnd);
    XML_SetCharacterDataHandler(parser, ignoreText);
    const bool parsed =
        XML_Parse(parser, text.constData(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) {
        std::fprintf(stderr, "the bare parse failed\n");
    }
    return timer.nsecsElapsed() / 1e9;
}

QString folderLabel(int folder) {
    return QStringLiteral("Site %1").arg(folder);
}

QString serverLabel(int server) {
    return QStringLiteral("node-%1").arg(server);
}

QByteArray makeWorldView(int servers) {
    QString text = QStringLiteral("<tree>\n  <root label='World View'>\n");
    for (int server = 0; server < servers; ++server) {
        if (server % kServersPerFolder == 0) {
            if (server != 0) {
                text += QStringLiteral("    </folder>\n");
            }
            text += QStringLiteral("    <folder label='%1'>\n")
                        .arg(folderLabel(server / kServersPerFolder));
        }
        text += QStringLiteral(
                    "      <system label='%1' server-type='Q' hostname='h%2' "
                    "web-port='8080' protocol='http'>\n      </system>\n")
                    .arg(serverLabel(server))
                    .arg(server);
    }
    return (text + QStringLiteral("    </folder>\n  </root>\n</tree>\n")).toUtf8();
}

// Whether the root holds the folders and servers of a World View of
// `servers` servers, each under its own label, in order.
bool holdsTheWorldView(const QTreeWidgetItem* root, int servers) {
    const int folders = servers / kServersPerFolder;
    if (root == nullptr || root->text(0) != u"World View" || root->childCount() != folders) {
        std::fprintf(stderr, "the root holds %d folders\n",
                     root != nullptr ? root->childCount() : -1);
        return false;
    }
    for (int folder = 0; folder < folders; ++folder) {
        const QTreeWidgetItem* item = root->child(folder);
        if (item->text(0) != folderLabel(folder) || item->childCount() != kServersPerFolder) {
            std::fprintf(stderr, "folder %d is %s\n", folder, qPrintable(item->text(0)));
            return false;
        }
        for (int i = 0; i < kServersPerFolder; ++i) {
            const int server = folder * kServersPerFolder + i;
            if (item->child(i)->text(0) != serverLabel(server)) {
                std::fprintf(stderr, "server %d is %s\n", server,
                             qPrintable(item->child(i)->text(0)));
                return false;
            }
        }
    }
    return true;
}

// 20,000 servers through ReplaceFromXML; false when an entry is missing.
bool readIntoTheTree() {
    constexpr int kServers = 20000;
    const QByteArray utf8 = makeWorldView(kServers);
    const QString worldView = QString::fromUtf8(utf8);
    std::vector<double> bare;
    std::vector<double> load;
    long elements = 0;
    long growth = 0;
    bool ok = true;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bareParse(utf8, elements));
        QTreeWidget control;
        CMyTree tree;
        tree.AttachTreeCtrl(&control);
        const long before = statusKilobytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const int loaded = tree.ReplaceFromXML(worldView);
        load.push_back(timer.nsecsElapsed() / 1e9);
        growth = std::max(growth, statusKilobytes("VmRSS:") - before);
        ok = loaded == 1 && holdsTheWorldView(control.topLevelItem(0), kServers) && ok;
    }
    printMachineLoad();
    std::printf("World View: %d servers in %d folders, %.1f MB, %ld elements%s\n", kServers,
                kServers / kServersPerFolder, utf8.size() / 1e6, elements,
                ok ? ", every entry and label checked" : ", ENTRIES MISSING");
    std::printf("bare expat parse:       %.3f s (median of %d)\n", median(bare), kRuns);
    std::printf("World View read:        %.3f s (median of %d)\n", median(load), kRuns);
    std::printf("ratio to the bare parse: %.1f (goal: 50 or less)\n", median(load) / median(bare));
    std::printf("memory per server entry: %.1f KB (goal: 8 or less)\n",
                static_cast<double>(growth) / kServers);
    return ok;
}

// Starts the program in `home` with the World View at `path` as the one to
// restore, and ends it once `check` has looked at its tree pane; `onRestore`
// runs as the restore begins. False when the program did not start or the
// check failed.
bool restoreInTheProgram(const QString& home, const QString& path,
                         const std::function<void(CTheApp&)>& onRestore,
                         const std::function<bool(const QTreeWidget&)>& check) {
    QFile ini(home + QStringLiteral("/.config/Zorvic/QVX/Quillex.ini"));
    QDir().mkpath(home + QStringLiteral("/.config/Zorvic/QVX"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("ZWV=" + path.toUtf8() + '\n') <= 0) {
        return false;
    }
    ini.close();
    CTheApp app;
    app.Popups().SetPresenter([](QWidget*, const QString&, const QString& text, int) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return 1;
    });
    auto services = std::make_unique<RecordingAppServices>(app);
    services->passesThrough = true;
    services->onRestore = [&app, &onRestore] { onRestore(app); };
    app.SetServices(std::move(services));
    const bool started = app.InitInstance({});
    const CMainFrame* frame = app.MainFrame();
    return started && frame != nullptr && check(*frame->GetLeftView());
}

// Writes the text to the path; false when it could not.
bool writeWorldView(const QString& path, const QByteArray& utf8) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size()) {
        std::fprintf(stderr, "the World View was not written\n");
        return false;
    }
    return true;
}

// What a restore of the World View at `path` took: the most memory the
// program held meanwhile, in kilobytes (-1 when it was not restored as
// `check` wants), and the time from its start to the window up with the
// World View in it; and the same at the moment the World View was in, its
// fill over, before what follows it (the selection of its root, the
// right-hand side). `stalls` measures the window's turns meanwhile.
struct RestoreFigures {
    long peakKilobytes = -1;
    double seconds = 0;
    double secondsWhenRead = 0;
    long peakKilobytesWhenIn = -1;
    double secondsWhenIn = 0;
};

// A moment of a World View fill: what happens in it, and how long after.
struct FillMoment {
    enum class Event {
        Starts,     // the restore starts
        ItemsGoIn,  // the World View shown before leaves the pane
        TopOpens,   // the top item opens over what went in
    };
    const char* name;
    Event event;
    double after = 0;  // seconds
};

// Calls `reached` once the moment's event happens in the fill of the
// program's tree.
void watchForEvent(CTheApp& app, FillMoment::Event event, QObject& context,
                   const std::function<void()>& reached) {
    const CMyTree& tree = app.Tree();
    QTreeWidget& pane = *app.MainFrame()->GetLeftView();
    const auto once = [reached, fired = std::make_shared<bool>(false)] {
        if (!std::exchange(*fired, true)) {
            reached();
        }
    };
    switch (event) {
        case FillMoment::Event::Starts:
            once();
            break;
        case FillMoment::Event::ItemsGoIn:
            QObject::connect(pane.model(), &QAbstractItemModel::rowsAboutToBeRemoved, &context,
                             [&tree, once](const QModelIndex& parent) {
                                 if (tree.IsFilling() && !parent.isValid()) {
                                     once();
                                 }
                             });
            break;
        case FillMoment::Event::TopOpens:
            QObject::connect(&pane, &QTreeWidget::itemExpanded, &context,
                             [&tree, once](const QTreeWidgetItem* item) {
                                 if (tree.IsFilling() && item->parent() == nullptr) {
                                     once();
                                 }
                             });
            break;
    }
}

// Notes the moments of the program's World View fill: the file read, when
// its items go in, and the fill over, when the root's selection begins with
// no turn of the event loop between the two.
class FillWatch {
public:
    void Watch(CTheApp& app, RestoreFigures& figures, const QElapsedTimer& clock) {
        const CMyTree& tree = app.Tree();
        watchForEvent(app, FillMoment::Event::ItemsGoIn, m_context,
                      [&figures, &clock] { figures.secondsWhenRead = clock.nsecsElapsed() / 1e9; });
        QObject::connect(app.MainFrame()->GetLeftView(), &QTreeWidget::currentItemChanged,
                         &m_context, [&tree, &figures, &clock] {
                             if (figures.secondsWhenRead != 0 && !tree.IsFilling() &&
                                 figures.secondsWhenIn == 0) {
                                 figures.secondsWhenIn = clock.nsecsElapsed() / 1e9;
                                 figures.peakKilobytesWhenIn = statusKilobytes("VmHWM:");
                             }
                         });
    }

private:
    QObject m_context;
};

// The memory earlier runs freed goes back to the system first, so that it
// does not count as held: a peak is measured only so.
RestoreFigures measureARestore(const QString& home, const QString& path,
                               const std::function<bool(const QTreeWidget&)>& check,
                               StallMeter& stalls) {
    ::malloc_trim(0);
    resetPeakMemory();
    RestoreFigures figures;
    QElapsedTimer timer;
    FillWatch fill;
    const bool restored = restoreInTheProgram(
        home, path,
        [&](CTheApp& app) {
            stalls.Start();
            timer.start();
            fill.Watch(app, figures, timer);
        },
        [&](const QTreeWidget& pane) {
            figures.seconds = timer.nsecsElapsed() / 1e9;
            // Events that waited behind the last turn count too.
            QCoreApplication::processEvents();
            stalls.Stop();
            return check(pane);
        });
    figures.peakKilobytes = restored ? statusKilobytes("VmHWM:") : -1;
    return figures;
}

// 200,000 servers restored as the program starts; false when an entry is
// missing or the program did not start.
bool restoreAtStartUp() {
    constexpr int kServers = 200000;
    QTemporaryDir home;
    UseOwnHome(home.path());
    const QByteArray utf8 = makeWorldView(kServers);
    const QString path = home.filePath(QStringLiteral("large.zwv"));
    if (!writeWorldView(path, utf8)) {
        return false;
    }
    std::vector<double> bare;
    std::vector<double> open;
    std::vector<double> gaps;
    std::vector<double> busy;
    long elements = 0;
    bool ok = true;
    for (int run = 0; run < kRuns && ok; ++run) {
        bare.push_back(bareParse(utf8, elements));
        StallMeter stalls;
        const RestoreFigures figures = measureARestore(
            home.path(), path,
            [](const QTreeWidget& pane) {
                return holdsTheWorldView(pane.topLevelItem(0), kServers);
            },
            stalls);
        ok = figures.peakKilobytes >= 0;
        open.push_back(figures.seconds);
        gaps.push_back(stalls.LongestMs());
        busy.push_back(stalls.LongestBusyMs());
    }
    if (!ok) {
        std::fprintf(stderr, "the World View was not restored whole\n");
        return false;
    }
    printMachineLoad();
    std::printf(
        "World View: %d servers, %.1f MB, restored at start-up, every entry and label "
        "checked\n",
        kServers, utf8.size() / 1e6);
    std::printf("bare expat parse:       %.3f s (median of %d)\n", median(bare), kRuns);
    std::printf("restore to window up:   %.3f s (median of %d)\n", median(open), kRuns);
    std::printf("ratio to the bare parse: %.2f (goal: 3 or less)\n", median(open) / median(bare));
    std::printf(
        "longest gap between event turns: %.1f ms wall, longest of all runs %.1f ms; "
        "longest busy turn: %.1f ms of UI-thread processor time (goal: < 50), longest "
        "of all runs %.1f ms\n",
        median(gaps), *std::max_element(gaps.begin(), gaps.end()), median(busy),
        *std::max_element(busy.begin(), busy.end()));
    return true;
}

constexpr int kSites = 10000;
constexpr int kFoldersPerSite = 100;

// A World View of kSites folders under the root, each holding the rest of
// its hundred folders: a million folders, all of them shown.
QByteArray makeFolderWorldView() {
    QByteArray text = "<tree>\n  <root label='World View'>\n";
    for (int site = 0; site < kSites; ++site) {
        text += "    <folder label='Site " + QByteArray::number(site) + "'>\n";
        for (int folder = 1; folder < kFoldersPerSite; ++folder) {
            text +=
                "      <folder label='Lab " + QByteArray::number(folder) + "'>\n      </folder>\n";
        }
        text += "    </folder>\n";
    }
    return text + "  </root>\n</tree>\n";
}

// Whether the pane holds that World View, every folder under its label, in
// order.
bool holdsTheFolders(const QTreeWidget& pane) {
    const QTreeWidgetItem* root = pane.topLevelItem(0);
    if (root == nullptr || root->childCount() != kSites) {
        return false;
    }
    for (int site = 0; site < kSites; ++site) {
        const QTreeWidgetItem* item = root->child(site);
        if (item->text(0) != QStringLiteral("Site %1").arg(site) ||
            item->childCount() != kFoldersPerSite - 1) {
            std::fprintf(stderr, "site %d is %s\n", site, qPrintable(item->text(0)));
            return false;
        }
        for (int folder = 1; folder < kFoldersPerSite; ++folder) {
            if (item->child(folder - 1)->text(0) != QStringLiteral("Lab %1").arg(folder)) {
                std::fprintf(stderr, "site %d's folder %d is missing\n", site, folder);
                return false;
            }
        }
    }
    return true;
}

// A World View of one folder in the home, the baseline of the peaks; its
// path, empty when it could not be written.
QString writeOneFolder(const QTemporaryDir& home) {
    const QString path = home.filePath(QStringLiteral("one.zwv"));
    return writeWorldView(path,
                          "<tree><root label='World View'><folder label='Lab'></folder>"
                          "</root></tree>\n")
               ? path
               : QString();
}

bool holdsOneFolder(const QTreeWidget& pane) {
    return pane.topLevelItem(0) != nullptr && pane.topLevelItem(0)->childCount() == 1;
}

// The peak memory of a restore of a million folders at start-up, per
// folder, beyond that of a World View of one folder restored the same way
// in the same run.
bool peakMemoryAtAMillionFolders() {
    constexpr int kItems = kSites * kFoldersPerSite;
    QTemporaryDir home;
    UseOwnHome(home.path());
    const QByteArray utf8 = makeFolderWorldView();
    const QString large = home.filePath(QStringLiteral("folders.zwv"));
    const QString small = writeOneFolder(home);
    if (!writeWorldView(large, utf8) || small.isEmpty()) {
        return false;
    }
    // The program's first start loads what every later one finds loaded.
    StallMeter unmeasured;
    if (measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes < 0) {
        return false;
    }
    std::vector<double> perItem;
    std::vector<double> busy;
    for (int run = 0; run < kRuns; ++run) {
        StallMeter stalls;
        const long baseline =
            measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes;
        const long peak =
            measureARestore(home.path(), large, holdsTheFolders, stalls).peakKilobytes;
        if (baseline < 0 || peak < 0) {
            std::fprintf(stderr, "the folders were not restored whole\n");
            return false;
        }
        perItem.push_back(static_cast<double>(peak - baseline) / kItems);
        busy.push_back(stalls.LongestBusyMs());
    }
    printMachineLoad();
    std::printf(
        "World View: %d folders, %.1f MB, restored at start-up, every folder and label checked\n",
        kItems, utf8.size() / 1e6);
    std::printf(
        "peak memory per World View item at 1,000,000 folders: %.2f KB (goal: under 1 KB; median "
        "of %d, beyond a World View of one folder)\n",
        median(perItem), kRuns);
    std::printf(
        "longest busy turn while a million folders are restored: %.1f ms of UI-thread processor "
        "time (goal: < 50; median of %d)\n",
        median(busy), kRuns);
    return true;
}

// 1,400,000 folders, each holding a server, as a flat list right under the
// root and as 14,000 folders of a hundred (each holding 99 of them).
constexpr int kFlatFolders = 1400000;
constexpr int kNestedSites = 14000;
constexpr int kLabsPerSite = kFlatFolders / kNestedSites - 1;

QByteArray folderWithServer(const QByteArray& label, int server, const QByteArray& rest = {}) {
    const QByteArray number = QByteArray::number(server);
    return "<folder label='" + label + "'><system label='s" + number + "' hostname='h" + number +
           "'/>" + rest + "</folder>\n";
}

QByteArray makeFlatFolders() {
    QByteArray text = "<tree><root label='World View'>\n";
    for (int folder = 0; folder < kFlatFolders; ++folder) {
        text += folderWithServer("F" + QByteArray::number(folder), folder);
    }
    return text + "</root></tree>\n";
}

QByteArray makeNestedFolders() {
    QByteArray text = "<tree><root label='World View'>\n";
    int server = 0;
    for (int site = 0; site < kNestedSites; ++site) {
        QByteArray labs;
        const int siteServer = server++;
        for (int lab = 0; lab < kLabsPerSite; ++lab) {
            labs += folderWithServer("Lab " + QByteArray::number(lab), server++);
        }
        text += folderWithServer("Site " + QByteArray::number(site), siteServer, labs);
    }
    return text + "</root></tree>\n";
}

// Whether the folder at the index holds its server first, under its label,
// and is open or closed as `open` says. Asked of the item, whether it is
// open would look for the item's row among its siblings from the end, which
// for every folder of a flat list took the better part of an hour.
bool holdsItsServer(const QTreeWidget& pane, const QModelIndex& index, const QString& label,
                    int server, bool open) {
    const QTreeWidgetItem* folder = pane.itemFromIndex(index);
    return pane.isExpanded(index) == open && folder->text(0) == label && folder->childCount() > 0 &&
           folder->child(0)->text(0) == QStringLiteral("s%1").arg(server);
}

bool holdsTheFlatFolders(const QTreeWidget& pane) {
    const QTreeWidgetItem* root = pane.topLevelItem(0);
    if (root == nullptr || root->childCount() != kFlatFolders) {
        return false;
    }
    const QAbstractItemModel& model = *pane.model();
    const QModelIndex rootIndex = model.index(0, 0);
    for (int folder = 0; folder < kFlatFolders; ++folder) {
        if (!holdsItsServer(pane, model.index(folder, 0, rootIndex),
                            QStringLiteral("F%1").arg(folder), folder, true)) {
            std::fprintf(stderr, "flat folder %d is not as written\n", folder);
            return false;
        }
    }
    return true;
}

bool holdsTheNestedFolders(const QTreeWidget& pane) {
    const QTreeWidgetItem* root = pane.topLevelItem(0);
    if (root == nullptr || root->childCount() != kNestedSites) {
        return false;
    }
    const QAbstractItemModel& model = *pane.model();
    const QModelIndex rootIndex = model.index(0, 0);
    int server = 0;
    for (int site = 0; site < kNestedSites; ++site) {
        const QModelIndex siteIndex = model.index(site, 0, rootIndex);
        if (!holdsItsServer(pane, siteIndex, QStringLiteral("Site %1").arg(site), server++, true) ||
            root->child(site)->childCount() != kLabsPerSite + 1) {
            std::fprintf(stderr, "site %d is not as written\n", site);
            return false;
        }
        for (int lab = 0; lab < kLabsPerSite; ++lab) {
            // A folder opens as it was: open under the root, closed below.
            if (!holdsItsServer(pane, model.index(lab + 1, 0, siteIndex),
                                QStringLiteral("Lab %1").arg(lab), server++, false)) {
                std::fprintf(stderr, "site %d's lab %d is not as written\n", site, lab);
                return false;
            }
        }
    }
    return true;
}

// One call of Qt's that no fill can split: the layout of every row shown,
// which the flat folders need once the top item opens over them. Its time
// for the flat folders, each already open, in a shown tree of their items
// alone, laid out as the fill lays them out.
double qtLayoutOfTheFlatFolders() {
    QTreeWidget pane;
    pane.resize(400, 600);
    pane.setUniformRowHeights(true);
    pane.show();
    QCoreApplication::processEvents();
    auto* top = new QTreeWidgetItem(QStringList(QStringLiteral("World View")));
    pane.addTopLevelItem(top);
    QCoreApplication::processEvents();
    QList<QTreeWidgetItem*> folders;
    folders.reserve(kFlatFolders);
    for (int folder = 0; folder < kFlatFolders; ++folder) {
        auto* item = new QTreeWidgetItem(QStringList(QStringLiteral("F%1").arg(folder)));
        item->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("s%1").arg(folder))));
        folders.append(item);
    }
    top->addChildren(folders);
    const QModelIndex topIndex = pane.model()->index(0, 0);
    for (int folder = 0; folder < kFlatFolders; ++folder) {
        pane.expand(pane.model()->index(folder, 0, topIndex));
    }
    pane.expandRecursively(topIndex, 0);
    QElapsedTimer timer;
    timer.start();
    pane.doItemsLayout();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Every row laid out, one a scroll step: the folders and their servers.
    const int rows = pane.verticalScrollBar()->maximum() + pane.verticalScrollBar()->pageStep();
    if (rows < 2 * kFlatFolders) {
        std::fprintf(stderr, "Qt laid out %d rows of the flat folders\n", rows);
        return -1;
    }
    return ms;
}

// Restores the flat folders in a program and then has `then` work in it,
// as the user does once they are in; false when either failed.
bool afterTheFlatOnes(const QString& home, const QString& flat,
                      const std::function<bool(CTheApp&, const QTreeWidget&)>& then) {
    ::malloc_trim(0);
    CTheApp* program = nullptr;
    return restoreInTheProgram(
        home, flat, [&program](CTheApp& app) { program = &app; },
        [&](const QTreeWidget& pane) { return holdsTheFlatFolders(pane) && then(*program, pane); });
}

// The longest busy turn of the program's window while the nested folders
// open in it right after it restored the flat ones, as the user opens one
// World View after another; negative when either was not in whole.
double nestedOpenedAfterTheFlatOnes(const QString& home, const QString& flat,
                                    const QString& nested) {
    double busy = -1;
    const bool opened =
        afterTheFlatOnes(home, flat, [&](CTheApp& program, const QTreeWidget& pane) {
            StallMeter stalls;
            stalls.Start();
            const bool in = program.Services().OpenWorldView(nested);
            // Events that waited behind the last turn count too.
            QCoreApplication::processEvents();
            stalls.Stop();
            busy = stalls.LongestBusyMs();
            return in && holdsTheNestedFolders(pane);
        });
    if (!opened) {
        std::fprintf(stderr, "the nested folders did not open whole after the flat ones\n");
        return -1;
    }
    return busy;
}

// The seconds from a Stop, while the restored flat folders close for the
// nested ones opened after them, to the flat folders shown again, open and
// laid out; negative when they are not back whole.
double stopWhileTheFlatOnesClose(const QString& home, const QString& flat, const QString& nested) {
    double seconds = -1;
    const bool back = afterTheFlatOnes(home, flat, [&](CTheApp& program, const QTreeWidget& pane) {
        // Some way into the closing: the flat folders' top item is closed
        // while the fill runs.
        const QTreeWidgetItem* shown = pane.topLevelItem(0);
        QElapsedTimer closing;
        QElapsedTimer sinceStop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CMyTree& tree = program.Tree();
            if (sinceStop.isValid() || !tree.IsFilling() || pane.topLevelItem(0) != shown ||
                shown->isExpanded()) {
                return;
            }
            if (!closing.isValid()) {
                closing.start();
            } else if (closing.elapsed() >= 300) {
                sinceStop.start();
                tree.EndFill(CancelStopReason());
            }
        });
        poll.start(5);
        const bool in = program.Services().OpenWorldView(nested);
        // The layout of the rows shown again comes in a turn of its own.
        QCoreApplication::processEvents();
        if (in || !sinceStop.isValid()) {
            return false;
        }
        seconds = sinceStop.nsecsElapsed() / 1e9;
        return holdsTheFlatFolders(pane);
    });
    if (!back) {
        std::fprintf(stderr, "the flat folders did not come back whole after a Stop\n");
        return -1;
    }
    return seconds;
}

// The flat folders against the same folders in folders of a hundred, each
// restored at start-up: the time to the World View in, its fill over, and
// to the window up with it (its root selected, the right-hand side filled),
// the busy turns meanwhile, and the peak memory per item beyond a World
// View of one folder at both moments; and the nested ones opened right
// after the flat ones in the same program.
bool flatAgainstNestedFolders() {
    constexpr int kItems = 2 * kFlatFolders;
    QTemporaryDir home;
    UseOwnHome(home.path());
    const QString flat = home.filePath(QStringLiteral("flat.zwv"));
    const QString nested = home.filePath(QStringLiteral("nested.zwv"));
    const QString small = writeOneFolder(home);
    const QByteArray flatText = makeFlatFolders();
    if (!writeWorldView(flat, flatText) || !writeWorldView(nested, makeNestedFolders()) ||
        small.isEmpty()) {
        return false;
    }
    struct Shape {
        const char* name;
        QString path;
        std::function<bool(const QTreeWidget&)> check;
        std::vector<double> seconds;
        std::vector<double> secondsWhenRead;
        std::vector<double> secondsWhenIn;
        std::vector<double> busy;
        std::vector<double> longTurns;
        std::vector<double> perItem;
        std::vector<double> perItemWhenIn;
    };
    Shape shapes[] = {{"nested", nested, holdsTheNestedFolders, {}, {}, {}, {}, {}, {}, {}},
                      {"flat", flat, holdsTheFlatFolders, {}, {}, {}, {}, {}, {}, {}}};
    StallMeter unmeasured;
    if (measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes < 0) {
        return false;
    }
    const auto perItem = [](long peak, long baseline) {
        return static_cast<double>(peak - baseline) / kItems;
    };
    // Each shape's restores follow one another: a start-up is a process of
    // its own, which no restore of the other shape used before.
    for (Shape& shape : shapes) {
        for (int run = 0; run < kRuns; ++run) {
            const long baseline =
                measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes;
            StallMeter stalls;
            const RestoreFigures figures =
                measureARestore(home.path(), shape.path, shape.check, stalls);
            if (figures.peakKilobytes < 0 || figures.peakKilobytesWhenIn < 0 ||
                figures.secondsWhenRead == 0 || baseline < 0) {
                std::fprintf(stderr, "the %s folders were not restored whole\n", shape.name);
                return false;
            }
            shape.seconds.push_back(figures.seconds);
            shape.secondsWhenRead.push_back(figures.secondsWhenRead);
            shape.secondsWhenIn.push_back(figures.secondsWhenIn);
            shape.busy.push_back(stalls.LongestBusyMs());
            shape.longTurns.push_back(stalls.BusyTurnsBesidesTheLongest(200));
            shape.perItem.push_back(perItem(figures.peakKilobytes, baseline));
            shape.perItemWhenIn.push_back(perItem(figures.peakKilobytesWhenIn, baseline));
        }
    }
    std::vector<double> nestedAfterFlat;
    for (int run = 0; run < kRuns; ++run) {
        nestedAfterFlat.push_back(nestedOpenedAfterTheFlatOnes(home.path(), flat, nested));
        if (nestedAfterFlat.back() < 0) {
            return false;
        }
    }
    std::vector<double> stopped;
    for (int run = 0; run < kRuns; ++run) {
        stopped.push_back(stopWhileTheFlatOnesClose(home.path(), flat, nested));
        if (stopped.back() < 0) {
            return false;
        }
    }
    std::vector<double> layout;
    for (int run = 0; run < kRuns; ++run) {
        layout.push_back(qtLayoutOfTheFlatFolders());
        if (layout.back() < 0) {
            return false;
        }
    }
    const Shape& nestedShape = shapes[0];
    const Shape& flatShape = shapes[1];
    printMachineLoad();
    std::printf(
        "World View: %d folders each holding a server, %.1f MB flat, restored at start-up as a "
        "flat list and as %d folders of %d, every folder, server and label checked, the folders "
        "under the root open; medians of %d runs\n",
        kFlatFolders, flatText.size() / 1e6, kNestedSites, kLabsPerSite + 1, kRuns);
    const auto printShape = [](const Shape& shape) {
        std::printf("%s folders read: %.2f s, in: %.2f s, window up: %.2f s\n", shape.name,
                    median(shape.secondsWhenRead), median(shape.secondsWhenIn),
                    median(shape.seconds));
    };
    printShape(flatShape);
    printShape(nestedShape);
    // From the items going into the tree on: what the shapes do apart.
    const auto movedIn = [](const Shape& shape, const std::vector<double>& until) {
        std::vector<double> seconds;
        for (size_t run = 0; run < until.size(); ++run) {
            seconds.push_back(until[run] - shape.secondsWhenRead[run]);
        }
        return median(seconds);
    };
    std::printf(
        "flat to nested, from the items going in to the World View in: %.2f (goal: 3 or "
        "less)\n",
        movedIn(flatShape, flatShape.secondsWhenIn) /
            movedIn(nestedShape, nestedShape.secondsWhenIn));
    std::printf(
        "flat to nested, from the items going in to the window up with the right-hand side of "
        "the root: %.2f (goal: 3 or less)\n",
        movedIn(flatShape, flatShape.seconds) / movedIn(nestedShape, nestedShape.seconds));
    std::printf(
        "longest busy turn, nested: %.1f ms of UI-thread processor time (goal: < 50); opened "
        "right after the flat ones in the same program: %.1f ms (goal: < 50)\n",
        median(nestedShape.busy), median(nestedAfterFlat));
    std::printf(
        "a Stop while the flat folders close for the nested ones opened after them: %.2f s to "
        "the flat folders shown again, open and laid out (goal: < 5)\n",
        median(stopped));
    std::printf(
        "longest busy turn, flat: %.1f ms of UI-thread processor time (information: Qt's one "
        "layout of the flat folders, below, or the right-hand list of the root's folders)\n",
        median(flatShape.busy));
    std::printf("busy turns of 200 ms or more besides the longest, flat: %.0f (goal: 0)\n",
                median(flatShape.longTurns));
    std::printf(
        "Qt's layout of %d open folders under an opened top item (QTreeView::doItemsLayout, one "
        "call that cannot be split): %.1f ms (information)\n",
        kFlatFolders, median(layout));
    std::printf(
        "peak memory per World View item, beyond a World View of one folder, once in: flat "
        "%.2f KB, nested %.2f KB (goal: under 1 KB)\n",
        median(flatShape.perItemWhenIn), median(nestedShape.perItemWhenIn));
    std::printf(
        "peak memory per World View item with the window up: flat %.2f KB, nested %.2f KB "
        "(goal: under 1 KB)\n",
        median(flatShape.perItem), median(nestedShape.perItem));
    return true;
}

// The seconds from a SIGTERM sent at the moment of the restore of the World
// View at `path` to the program's end: its start-up returned and its
// objects gone. What the stopped fill set aside is left, as the program's
// end leaves it to the system, and freed before the next run; negative
// when the signal did not end the program before the World View was in.
double sigtermDuringARestore(const QString& home, const QString& path, const FillMoment& moment) {
    ::malloc_trim(0);
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> over = false;
    // When the signal went, in nanoseconds on the clock; negative before.
    std::atomic<qint64> sentAt = -1;
    std::thread signaller;
    QObject context;
    bool wentOn = false;
    restoreInTheProgram(
        home, path,
        [&](CTheApp& app) {
            watchForEvent(app, moment.event, context, [&] {
                signaller = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::duration<double>(moment.after));
                    if (!over) {
                        sentAt = clock.nsecsElapsed();
                        ::kill(::getpid(), SIGTERM);
                    }
                });
            });
        },
        [&wentOn](const QTreeWidget&) {
            wentOn = true;
            return true;
        });
    const double seconds = (clock.nsecsElapsed() - sentAt) / 1e9;
    over = true;
    if (signaller.joinable()) {
        signaller.join();
    }
    freeDisposedItems();
    return sentAt >= 0 && !wentOn ? seconds : -1;
}

// SIGTERM at moments spread over the fill of the flat folders, from the
// reading of the file to Qt's one layout: the time the program takes to
// end.
bool sigtermDuringTheFlatFill() {
    QTemporaryDir home;
    UseOwnHome(home.path());
    const QString flat = home.filePath(QStringLiteral("flat.zwv"));
    if (!writeWorldView(flat, makeFlatFolders())) {
        return false;
    }
    StallMeter unmeasured;
    const RestoreFigures whole =
        measureARestore(home.path(), flat, holdsTheFlatFolders, unmeasured);
    if (whole.peakKilobytes < 0) {
        return false;
    }
    using Event = FillMoment::Event;
    const FillMoment moments[] = {
        {"half the file read", Event::Starts, whole.secondsWhenRead / 2},
        {"its items going in", Event::ItemsGoIn, 0},
        {"a second after", Event::ItemsGoIn, 1},
        {"the top item opening", Event::TopOpens, 0},
        {"a second into Qt's layout", Event::TopOpens, 1},
    };
    std::vector<double> ends;
    std::printf("flat folders restored whole: read in %.2f s, in at %.2f s; SIGTERM at\n",
                whole.secondsWhenRead, whole.secondsWhenIn);
    for (const FillMoment& moment : moments) {
        ends.push_back(sigtermDuringARestore(home.path(), flat, moment));
        if (ends.back() < 0) {
            std::fprintf(stderr, "SIGTERM at %s did not end the program during the fill\n",
                         moment.name);
            return false;
        }
        std::printf("  %s: %.2f s\n", moment.name, ends.back());
    }
    printMachineLoad();
    std::printf(
        "SIGTERM during the fill of %d flat folders to the program's end: longest %.2f s "
        "(goal: 5 or less), median of %zu %.2f s\n",
        kFlatFolders, *std::max_element(ends.begin(), ends.end()), ends.size(), median(ends));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterWebSchemes();
    BenchProcess process(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RunSections({{"read", readIntoTheTree},
                        {"restore", restoreAtStartUp},
                        {"million", peakMemoryAtAMillionFolders},
                        {"flat", flatAgainstNestedFolders},
                        {"sigterm", sigtermDuringTheFlatFill}});
}
