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
//   against the other, which grew with the square of the flat list, the
//   longest busy turn, the one layout of Qt's that cannot be split, and the
//   peak memory per item.
// Every run checks that the tree holds every folder and server entry under
// its own label, in order.

#include "app/theapp.h"
#include "benchhome.h"
#include "benchprocess.h"
#include "benchtools.h"
#include "frame/mainframe.h"
#include "platform/webschemes.h"
#include "support/recordingappservices.h"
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

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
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
                         const std::function<void()>& onRestore,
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
    services->onRestore = onRestore;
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
// World View in it; `stalls` measures the window's turns meanwhile.
struct RestoreFigures {
    long peakKilobytes = -1;
    double seconds = 0;
};

RestoreFigures measureARestore(const QString& home, const QString& path,
                               const std::function<bool(const QTreeWidget&)>& check,
                               StallMeter& stalls) {
    // What earlier runs freed goes back first, so that it does not count
    // as held.
    ::malloc_trim(0);
    resetPeakMemory();
    RestoreFigures figures;
    QElapsedTimer timer;
    const bool restored = restoreInTheProgram(
        home, path,
        [&] {
            stalls.Start();
            timer.start();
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

// Whether the folder holds its server first, under its label, and is open
// or closed as `open` says.
bool holdsItsServer(const QTreeWidgetItem* folder, const QString& label, int server, bool open) {
    return folder->isExpanded() == open && folder->text(0) == label && folder->childCount() > 0 &&
           folder->child(0)->text(0) == QStringLiteral("s%1").arg(server);
}

bool holdsTheFlatFolders(const QTreeWidget& pane) {
    const QTreeWidgetItem* root = pane.topLevelItem(0);
    if (root == nullptr || root->childCount() != kFlatFolders) {
        return false;
    }
    for (int folder = 0; folder < kFlatFolders; ++folder) {
        if (!holdsItsServer(root->child(folder), QStringLiteral("F%1").arg(folder), folder, true)) {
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
    int server = 0;
    for (int site = 0; site < kNestedSites; ++site) {
        const QTreeWidgetItem* item = root->child(site);
        if (!holdsItsServer(item, QStringLiteral("Site %1").arg(site), server++, true) ||
            item->childCount() != kLabsPerSite + 1) {
            std::fprintf(stderr, "site %d is not as written\n", site);
            return false;
        }
        for (int lab = 0; lab < kLabsPerSite; ++lab) {
            // A folder opens as it was: open under the root, closed below.
            if (!holdsItsServer(item->child(lab + 1), QStringLiteral("Lab %1").arg(lab), server++,
                                false)) {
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

// The flat folders against the same folders in folders of a hundred, each
// restored at start-up: the time to the window up with them in it, the
// longest busy turn meanwhile, and the peak memory per item beyond a World
// View of one folder.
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
        std::vector<double> busy;
        std::vector<double> perItem;
    };
    Shape shapes[] = {{"flat", flat, holdsTheFlatFolders, {}, {}, {}},
                      {"nested", nested, holdsTheNestedFolders, {}, {}, {}}};
    StallMeter unmeasured;
    if (measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes < 0) {
        return false;
    }
    for (int run = 0; run < kRuns; ++run) {
        for (Shape& shape : shapes) {
            const long baseline =
                measureARestore(home.path(), small, holdsOneFolder, unmeasured).peakKilobytes;
            StallMeter stalls;
            const RestoreFigures figures =
                measureARestore(home.path(), shape.path, shape.check, stalls);
            if (figures.peakKilobytes < 0 || baseline < 0) {
                std::fprintf(stderr, "the %s folders were not restored whole\n", shape.name);
                return false;
            }
            shape.seconds.push_back(figures.seconds);
            shape.busy.push_back(stalls.LongestBusyMs());
            shape.perItem.push_back(static_cast<double>(figures.peakKilobytes - baseline) / kItems);
        }
    }
    std::vector<double> layout;
    for (int run = 0; run < kRuns; ++run) {
        layout.push_back(qtLayoutOfTheFlatFolders());
        if (layout.back() < 0) {
            return false;
        }
    }
    const Shape& flatShape = shapes[0];
    const Shape& nestedShape = shapes[1];
    printMachineLoad();
    std::printf(
        "World View: %d folders each holding a server, %.1f MB flat, restored at start-up as a "
        "flat list and as %d folders of %d, every folder, server and label checked, the folders "
        "under the root open\n",
        kFlatFolders, flatText.size() / 1e6, kNestedSites, kLabsPerSite + 1);
    std::printf("flat folders restored:   %.2f s (median of %d)\n", median(flatShape.seconds),
                kRuns);
    std::printf("nested folders restored: %.2f s (median of %d)\n", median(nestedShape.seconds),
                kRuns);
    std::printf("flat to nested time ratio: %.2f (goal: 3 or less)\n",
                median(flatShape.seconds) / median(nestedShape.seconds));
    std::printf(
        "longest busy turn, nested: %.1f ms of UI-thread processor time (goal: < 50; median of "
        "%d)\n",
        median(nestedShape.busy), kRuns);
    std::printf(
        "longest busy turn, flat: %.1f ms of UI-thread processor time (median of %d): the longer "
        "of Qt's layout of the flat folders (below) and the right-hand list of the root's "
        "folders, filled after the World View is in\n",
        median(flatShape.busy), kRuns);
    std::printf(
        "Qt's layout of %d open folders under an opened top item (QTreeView::doItemsLayout, one "
        "call that cannot be split): %.1f ms (median of %d)\n",
        kFlatFolders, median(layout), kRuns);
    std::printf(
        "peak memory per World View item, flat: %.2f KB, nested: %.2f KB (goal: under 1 KB; "
        "median of %d, beyond a World View of one folder)\n",
        median(flatShape.perItem), median(nestedShape.perItem), kRuns);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterWebSchemes();
    BenchProcess process(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool read = readIntoTheTree();
    const bool restored = restoreAtStartUp();
    const bool peak = peakMemoryAtAMillionFolders();
    const bool shapes = flatAgainstNestedFolders();
    return read && restored && peak && shapes ? 0 : 1;
}
