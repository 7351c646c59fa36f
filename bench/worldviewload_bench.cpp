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
#include <QTemporaryDir>
#include <QTreeWidget>

#include <expat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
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

// 200,000 servers restored as the program starts; false when an entry is
// missing or the program did not start.
bool restoreAtStartUp() {
    constexpr int kServers = 200000;
    QTemporaryDir home;
    UseOwnHome(home.path());
    const QByteArray utf8 = makeWorldView(kServers);
    const QString path = home.filePath(QStringLiteral("large.zwv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size()) {
        std::fprintf(stderr, "the World View was not written\n");
        return false;
    }
    file.close();
    std::vector<double> bare;
    std::vector<double> open;
    std::vector<double> gaps;
    std::vector<double> busy;
    long elements = 0;
    bool ok = true;
    for (int run = 0; run < kRuns && ok; ++run) {
        bare.push_back(bareParse(utf8, elements));
        QFile ini(home.filePath(QStringLiteral(".config/Zorvic/QVX/Quillex.ini")));
        QDir().mkpath(home.filePath(QStringLiteral(".config/Zorvic/QVX")));
        ok = ini.open(QIODevice::WriteOnly) && ini.write("ZWV=" + path.toUtf8() + '\n') > 0;
        ini.close();
        CTheApp app;
        app.Popups().SetPresenter([](QWidget*, const QString&, const QString& text, int) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return 1;
        });
        auto services = std::make_unique<RecordingAppServices>(app);
        services->passesThrough = true;
        StallMeter stalls;
        QElapsedTimer timer;
        services->onRestore = [&] {
            stalls.Start();
            timer.start();
        };
        app.SetServices(std::move(services));
        ok = app.InitInstance({}) && ok;
        open.push_back(timer.nsecsElapsed() / 1e9);
        // Events that waited behind the last turn count too.
        QCoreApplication::processEvents();
        stalls.Stop();
        gaps.push_back(stalls.LongestMs());
        busy.push_back(stalls.LongestBusyMs());
        const CMainFrame* frame = app.MainFrame();
        ok = frame != nullptr &&
             holdsTheWorldView(frame->GetLeftView()->topLevelItem(0), kServers) && ok;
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterWebSchemes();
    BenchProcess process(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool read = readIntoTheTree();
    const bool restored = restoreAtStartUp();
    return read && restored ? 0 : 1;
}
