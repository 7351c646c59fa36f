// What a lookup, a walk or a drop costs in a large World View read the way a
// World View file is read, its items lean, against baselines of the same run:
// - 1,400,000 items (14,000 folders of 99 servers), every walk of the whole
//   World View: the name, host and path searches, the script's tree paths,
//   the logout at the exit of the 3 servers logged in, the deletes of empty
//   folders, the count of the servers a login to all reaches, and the search
//   by id;
//   each against a bare walk of the same items that only reads their labels,
//   with the records it made and the memory it left behind;
// - the save of that World View against a bare write of the same text;
// - a folder dragged onto another in a World View of 201,000 items (1,000
//   folders of 200 servers) and of 2,800,000 (1,400,000 folders each
//   holding a server, right under the root), in a shown tree: from the drop
//   to the window's next idle turn, and its parts (the drag's events, the
//   source's removal from the control, Qt's layout of the rows after it),
//   and the records and memory 20 drops left behind, against the memory the
//   records of as many other items take.
// Every run checks what it found, wrote or dropped. Sections named as
// arguments ("walks", "save", "drops", or the drops of one size alone,
// "drops-201000" and "drops-2800000") run alone.

#include "benchprocess.h"
#include "benchtools.h"
#include "server/loginall.h"
#include "settings/wholefile.h"
#include "support/maderecords.h"
#include "support/recordingtreedropsite.h"
#include "tree/clipboarditem.h"
#include "tree/mytree.h"
#include "tree/treedragdrop.h"
#include "tree/treenode.h"
#include "tree/worldviewfile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <malloc.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 5;

// A World View of folders right under the root, each holding servers.
struct Shape {
    int folders;
    int serversPerFolder;
    constexpr int items() const { return folders * (1 + serversPerFolder); }
};

QByteArray folderLabel(int folder) {
    return "Site " + QByteArray::number(folder);
}

QByteArray serverLabel(int folder, int server) {
    return "node-" + QByteArray::number(folder) + "-" + QByteArray::number(server);
}

QByteArray hostOf(int folder, int server) {
    return "h" + QByteArray::number(folder) + "-" + QByteArray::number(server);
}

QByteArray makeWorldView(const Shape& shape) {
    QByteArray text = "<tree>\n  <root label='World View'>\n";
    for (int folder = 0; folder < shape.folders; ++folder) {
        text += "    <folder label='" + folderLabel(folder) + "'>\n";
        for (int server = 0; server < shape.serversPerFolder; ++server) {
            text += "      <system label='" + serverLabel(folder, server) +
                    "' server-type='Q' hostname='" + hostOf(folder, server) +
                    "' web-port='8080' protocol='http'>\n      </system>\n";
        }
        text += "    </folder>\n";
    }
    return text + "  </root>\n</tree>\n";
}

// A tree control and the model over it, holding a World View read as a
// file is read.
struct LoadedWorldView {
    QTreeWidget control;
    CMyTree tree;

    bool load(const Shape& shape) {
        tree.AttachTreeCtrl(&control);
        if (tree.ReplaceFromUtf8(makeWorldView(shape)) != 1) {
            return false;
        }
        const QTreeWidgetItem* root = tree.GetRootItem();
        return root != nullptr && root->childCount() == shape.folders &&
               root->child(shape.folders - 1)->childCount() == shape.serversPerFolder;
    }
    QTreeWidgetItem* item(int folder, int server = -1) const {
        QTreeWidgetItem* site = tree.GetRootItem()->child(folder);
        return server < 0 ? site : site->child(server);
    }
    long madeRecords() { return static_cast<long>(ItemsWithRecords(control).size()); }
};

// The bare walk: every item's label read, and nothing else. The items and
// the labels' characters are counted so that the reading is not left out.
void bareWalk(const QTreeWidgetItem* item, long& items, qint64& characters) {
    ++items;
    characters += item->text(0).size();
    for (int i = 0; i < item->childCount(); ++i) {
        bareWalk(item->child(i), items, characters);
    }
}

// Seconds of a bare walk from the item; `items` is told how many it read.
double timedBareWalk(const QTreeWidgetItem* item, long& items) {
    QElapsedTimer timer;
    timer.start();
    items = 0;
    qint64 characters = 0;
    bareWalk(item, items, characters);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return characters > 0 ? seconds : -1;
}

long residentKilobytes() {
    ::malloc_trim(0);
    return statusKilobytes("VmRSS:");
}

struct Walk {
    const char* what;
    // Runs the walk once; false when it did not find what it should.
    std::function<bool()> run;
    // Its goal for the ratio to the bare walk.
    const char* goal = "3 or less";
};

// The World View of the walks and the save.
constexpr Shape kWalked{14000, 99};

// Each walk of the whole World View against the bare walk.
bool walksOfTheWorldView(LoadedWorldView& worldView) {
    const Shape shape = kWalked;
    CMyTree& tree = worldView.tree;
    QTreeWidgetItem* root = tree.GetRootItem();
    const int lastFolder = shape.folders - 1;
    const int lastServer = shape.serversPerFolder - 1;
    QTreeWidgetItem* last = worldView.item(lastFolder, lastServer);
    const QString lastLabel = QString::fromUtf8(serverLabel(lastFolder, lastServer));
    const QString lastHost = QString::fromUtf8(hostOf(lastFolder, lastServer));
    const quint32 lastId = CTreeNode::ItemIdOf(last);
    const long servers = static_cast<long>(shape.folders) * shape.serversPerFolder;
    // Three servers logged in, far apart, their records made before the
    // walks: the exit logs them out again every run.
    std::vector<CServerConnection*> loggedIn;
    for (QTreeWidgetItem* server :
         {worldView.item(0, 0), worldView.item(shape.folders / 2, shape.serversPerFolder / 2),
          worldView.item(lastFolder, lastServer - 1)}) {
        loggedIn.push_back(ConnectionOf(CTreeNode::RecordOf(server)));
    }

    long items = 0;
    if (timedBareWalk(root, items) < 0) {
        return false;
    }
    printMachineLoad();
    std::printf(
        "World View: %d items (%d folders of %d servers) under the root, read lean, %ld "
        "counted by the bare walk; each walk is timed beside a bare walk, run for run, so that "
        "a busy machine slows both alike\n",
        shape.items(), shape.folders, shape.serversPerFolder, items - 1);

    const Walk walks[] = {
        {"name search for a name no item has (FindItemByName)",
         [&] { return tree.FindItemByName(QStringLiteral("no such item"), nullptr) == nullptr; }},
        {"name search for the last server's label",
         [&] { return tree.FindItemByName(lastLabel, nullptr) == last; }},
        {"script tree path to the last server (FindItemByPath)",
         [&] {
             return tree.FindItemByPath({QStringLiteral("||World View"),
                                         QString::fromUtf8(folderLabel(lastFolder)), lastLabel}) ==
                    last;
         }},
        {"server search by a host no entry has (FindSystemByHost)",
         [&] { return tree.FindSystemByHost(QStringLiteral("nowhere"), 0, nullptr) == nullptr; }},
        {"server search by the last server's host and port",
         [&] { return tree.FindSystemByHost(lastHost, 8080, nullptr) == last; }},
        {"the exit's logout of every server, 3 logged in (LogoutAll)",
         [&] {
             for (CServerConnection* server : loggedIn) {
                 server->LoggedIn = true;
             }
             tree.LogoutAll(nullptr);
             return std::none_of(loggedIn.begin(), loggedIn.end(),
                                 [](const CServerConnection* server) { return server->LoggedIn; });
         },
         "well under 1"},
        {"deletes of empty folders under the root (DeleteEmptyFolders)",
         [&] { return tree.DeleteEmptyFolders(root) == 0 && root->childCount() == shape.folders; }},
        {"count of the servers a login to all reaches, all of them",
         [&] { return CLoginAll::CountMatchingSystems(tree, QString(), nullptr) == servers; }},
        {"count of the servers a login to all reaches, none matching",
         [&] { return CLoginAll::CountMatchingSystems(tree, QStringLiteral("zz"), nullptr) == 0; }},
        {"search of the last server by its id (FindItemById)",
         [&] { return tree.FindItemById(lastId) == last; }},
    };
    const long recordsBefore = worldView.madeRecords();
    bool ok = true;
    for (const Walk& walk : walks) {
        std::vector<double> seconds;
        std::vector<double> bare;
        const long before = residentKilobytes();
        for (int run = 0; run < kRuns && ok; ++run) {
            bare.push_back(timedBareWalk(root, items));
            QElapsedTimer timer;
            timer.start();
            ok = walk.run();
            seconds.push_back(timer.nsecsElapsed() / 1e9);
        }
        const long growth = residentKilobytes() - before;
        const long records = worldView.madeRecords() - recordsBefore;
        if (!ok) {
            std::fprintf(stderr, "%s did not find what it should\n", walk.what);
            return false;
        }
        std::printf("%s: %.3f s, the bare walk beside it %.3f s (medians of %d)\n", walk.what,
                    median(seconds), median(bare), kRuns);
        std::printf("  its ratio to the bare walk: %.2f (goal: %s)\n",
                    median(seconds) / median(bare), walk.goal);
        std::printf("  records it made: %ld (goal: 0)\n", records);
        std::printf("  memory it left behind: %ld KB (goal: about 0)\n", growth);
    }
    return true;
}

// The save of the World View against a bare write of the same text.
bool saveOfTheWorldView(LoadedWorldView& worldView) {
    const Shape shape = kWalked;
    QTemporaryDir folder;
    const QString savePath = folder.filePath(QStringLiteral("saved.zwv"));
    const QString barePath = folder.filePath(QStringLiteral("bare.zwv"));
    const long recordsBefore = worldView.madeRecords();
    std::vector<double> save;
    std::vector<double> writer;
    std::vector<double> bare;
    const long before = residentKilobytes();
    // Each run writes the text the save writes bare, then saves. The text
    // is made whole once a run, beside them: what the walk that writes it
    // costs alone.
    QString text;
    for (int run = 0; run < kRuns; ++run) {
        text.clear();
        QElapsedTimer timer;
        timer.start();
        worldView.tree.WriteXML(text, 0, nullptr);
        writer.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        const bool written = WriteEntireFile(barePath, text) != 0;
        bare.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        const bool saved = WriteWorldView(worldView.tree, savePath);
        save.push_back(timer.nsecsElapsed() / 1e9);
        if (!saved || !written) {
            std::fprintf(stderr, "the World View was not written\n");
            return false;
        }
    }
    const long records = worldView.madeRecords() - recordsBefore;
    // The file holds every item, as the file was read: the text written
    // bare after the XML declaration.
    const QString lastServer = QString::fromUtf8(
        "<system label='" + serverLabel(shape.folders - 1, shape.serversPerFolder - 1) +
        "' server-type='Q' hostname='" + hostOf(shape.folders - 1, shape.serversPerFolder - 1) +
        "' web-port='8080' protocol='http'>");
    const qsizetype elements = text.count(u"<system ") + text.count(u"<folder ");
    QFile savedFile(savePath);
    QFile bareFile(barePath);
    if (elements != shape.items() || !text.contains(lastServer) ||
        !savedFile.open(QIODevice::ReadOnly) || !bareFile.open(QIODevice::ReadOnly) ||
        savedFile.read(5) != "<?xml" || !savedFile.readAll().endsWith(bareFile.readAll())) {
        std::fprintf(stderr, "the save wrote %lld elements, or not the text\n",
                     static_cast<long long>(elements));
        return false;
    }
    const qint64 savedBytes = savedFile.size();
    text = QString();
    const long growth = residentKilobytes() - before;
    printMachineLoad();
    std::printf("World View saved: %d items, %.1f MB, every item checked in the file\n",
                shape.items(), savedBytes / 1e6);
    std::printf("bare write of the same text: %.3f s (median of %d)\n", median(bare), kRuns);
    std::printf("save of the World View (its text written as it is made): %.3f s (median of %d)\n",
                median(save), kRuns);
    std::printf("  its ratio to the bare write: %.2f (goal: 3 or less)\n",
                median(save) / median(bare));
    std::printf("  WriteXML alone, the walk that makes the text whole: %.3f s (median of %d)\n",
                median(writer), kRuns);
    std::printf("  records it made: %ld (goal: 0)\n", records);
    std::printf("  memory it left behind: %ld KB (goal: about 0)\n", growth);
    return true;
}

// The source's side of a move once its drop is taken: the dragged item goes
// and the selection before the drag comes back.
void endMoveAtTheSource(CMyTree& tree, QTreeWidgetItem* source, QTreeWidgetItem* selection) {
    tree.RemoveItem(source);
    tree.SetModified();
    tree.SelectItem(selection, true);
}

// Seconds until the window has handled every event waiting, its layout of
// the rows included.
double untilIdle() {
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

// Kilobytes that making the records of `count` items from the middle of the
// World View, folders and their servers as a drop touches them, leaves
// behind: what the records of the items a drop touches may cost.
long memoryOfRecords(CMyTree& tree, long count) {
    QTreeWidgetItem* root = tree.GetRootItem();
    const long before = residentKilobytes();
    long made = 0;
    for (int folder = root->childCount() / 2; folder < root->childCount() && made < count;
         ++folder) {
        QTreeWidgetItem* site = root->child(folder);
        tree.GetMyItem(site);
        ++made;
        for (int server = 0; server < site->childCount() && made < count; ++server, ++made) {
            tree.GetMyItem(site->child(server));
        }
    }
    return made == count ? residentKilobytes() - before : -1;
}

// Set as the World View pane sets its tree, and shown: its rows' height is
// its font's, which spares Qt's layout asking each row for it.
void showAsThePane(QTreeWidget& control) {
    control.setUniformRowHeights(true);
    control.setHeaderHidden(true);
    control.setSelectionMode(QAbstractItemView::SingleSelection);
    control.resize(400, 600);
    control.show();
}

// The memory the moves of the drops leave behind in a bare QTreeWidget of
// the same labels, shown with the same folders open: what Qt's view keeps of
// its own after rows under an open folder came and went, the floor of a drop
// in a shown tree. Each folder near the top is copied under one near the end
// and then deleted, as a drop moves it. -1 when a move did not land.
long bareMovesGrowth(const QTreeWidget& shown, int moves) {
    QTreeWidget control;
    showAsThePane(control);
    const QTreeWidgetItem* shownRoot = shown.topLevelItem(0);
    auto* root = new QTreeWidgetItem(QStringList{shownRoot->text(0)});
    QList<QTreeWidgetItem*> folders;
    folders.reserve(shownRoot->childCount());
    for (int folder = 0; folder < shownRoot->childCount(); ++folder) {
        const QTreeWidgetItem* from = shownRoot->child(folder);
        auto* item = new QTreeWidgetItem(QStringList{from->text(0)});
        for (int server = 0; server < from->childCount(); ++server) {
            item->addChild(new QTreeWidgetItem(QStringList{from->child(server)->text(0)}));
        }
        folders.append(item);
    }
    root->addChildren(folders);
    control.addTopLevelItem(root);
    // By their indexes: an item looks for its own place in its parent's
    // list from the end, far for each of a million folders.
    const QModelIndex rootIndex = control.model()->index(0, 0);
    const QModelIndex shownRootIndex = shown.model()->index(0, 0);
    control.expandRecursively(rootIndex, 0);
    for (int folder = 0; folder < root->childCount(); ++folder) {
        if (shown.isExpanded(shown.model()->index(folder, 0, shownRootIndex))) {
            control.expand(control.model()->index(folder, 0, rootIndex));
        }
    }
    untilIdle();
    const long before = residentKilobytes();
    for (int move = 0; move < moves; ++move) {
        QTreeWidgetItem* source = root->child(move);
        QTreeWidgetItem* target = root->child(root->childCount() - 1 - move);
        const int sourceChildren = source->childCount();
        control.scrollToItem(target, QAbstractItemView::PositionAtCenter);
        untilIdle();
        target->addChild(source->clone());
        delete source;
        untilIdle();
        if (target->child(target->childCount() - 1)->childCount() != sourceChildren) {
            return -1;
        }
    }
    return residentKilobytes() - before;
}

// 20 folders dragged onto others, in a shown tree of the shape.
bool dropsInAWorldView(const Shape& shape, const char* name, double goalSeconds) {
    constexpr int kDrops = 20;
    LoadedWorldView worldView;
    showAsThePane(worldView.control);
    if (!worldView.load(shape)) {
        std::fprintf(stderr, "the World View was not read whole\n");
        return false;
    }
    untilIdle();
    CMyTree& tree = worldView.tree;
    RecordingTreeDropSite site;
    CTreeDragDrop dragDrop(tree, site);
    dragDrop.Attach(&worldView.control);
    QTreeWidgetItem* root = tree.GetRootItem();
    tree.SelectItem(root, true);
    untilIdle();

    const long recordsBefore = worldView.madeRecords();
    const long before = residentKilobytes();
    long halfway = 0;
    std::vector<double> drops;
    std::vector<double> cpu;
    std::vector<double> handlings;
    std::vector<double> removals;
    std::vector<double> layouts;
    long touched = 0;
    for (int drop = 0; drop < kDrops; ++drop) {
        // From near the top onto one near the end: a walk through the World
        // View from the top passes most of it.
        QTreeWidgetItem* source = root->child(drop);
        QTreeWidgetItem* target = root->child(root->childCount() - 1 - drop);
        const QString sourceLabel = source->text(0);
        const int sourceChildren = source->childCount();
        const int targetChildren = target->childCount();
        worldView.control.scrollToItem(target, QAbstractItemView::PositionAtCenter);
        untilIdle();
        QMimeData data;
        SetClipboardRecord(data, TreeItemRecord(tree, source));
        const QPoint point = worldView.control.visualItemRect(target).center();
        QWidget* viewport = worldView.control.viewport();

        const qint64 cpuAtStart = threadCpuNanoseconds();
        QElapsedTimer timer;
        timer.start();
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent dropEvent(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
        dropEvent.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &dropEvent);
        const double handled = timer.nsecsElapsed() / 1e9;
        if (dropEvent.isAccepted()) {
            endMoveAtTheSource(tree, source, root);
        }
        const double removed = timer.nsecsElapsed() / 1e9 - handled;
        const double laidOut = untilIdle();
        drops.push_back(handled + removed + laidOut);
        cpu.push_back((threadCpuNanoseconds() - cpuAtStart) / 1e9);
        handlings.push_back(handled);
        removals.push_back(removed);
        layouts.push_back(laidOut);

        QTreeWidgetItem* landed = target->child(targetChildren);
        if (!dropEvent.isAccepted() || landed == nullptr || landed->text(0) != sourceLabel ||
            landed->childCount() != sourceChildren) {
            std::fprintf(stderr, "drop %d did not land\n", drop);
            return false;
        }
        // The target, and the folder and servers the drop made.
        touched += 1 + 1 + sourceChildren;
        if (drop + 1 == kDrops / 2) {
            halfway = residentKilobytes();
        }
    }
    const long growth = residentKilobytes() - before;
    const long records = worldView.madeRecords() - recordsBefore;
    const long recordsCost = memoryOfRecords(tree, touched);
    if (recordsCost < 0) {
        std::fprintf(stderr, "the World View has too few items to make %ld records\n", touched);
        return false;
    }
    // What Qt's view takes to lay out every row of this World View by
    // itself, as it does once after any row under an open folder goes or
    // comes: the floor of a drop in a shown tree.
    std::vector<double> relayouts;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        worldView.control.doItemsLayout();
        relayouts.push_back(timer.nsecsElapsed() / 1e9);
    }
    const long bareGrowth = bareMovesGrowth(worldView.control, kDrops);
    if (bareGrowth < 0) {
        std::fprintf(stderr, "a move in the bare tree did not land\n");
        return false;
    }
    std::sort(drops.begin(), drops.end());
    printMachineLoad();
    std::printf(
        "World View: %d items (%d folders of %d servers) under the root, shown, %d "
        "folders dragged onto others, each landed where dropped\n",
        shape.items(), shape.folders, shape.serversPerFolder, kDrops);
    std::printf(
        "a drop in %s items, to the window's next idle turn: %.3f s (goal: within %.0f s; "
        "median of %d, slowest %.3f s)\n",
        name, median(drops), goalSeconds, kDrops, drops.back());
    std::printf("  the UI thread's own CPU time in a drop: %.3f s (median of %d)\n", median(cpu),
                kDrops);
    std::printf(
        "  of which the drag's events, the drop's own work: %.3f s; the source's removal from "
        "the control: %.3f s; the window's turn after it, Qt's layout of the rows: %.3f s "
        "(medians of %d)\n",
        median(handlings), median(removals), median(layouts), kDrops);
    std::printf(
        "  Qt's layout of every row of the tree alone, forced, beside it: %.3f s (median of %d)\n",
        median(relayouts), kRuns);
    std::printf("  records the drops made: %ld (goal: no more than the %ld items they touched)\n",
                records, touched);
    std::printf(
        "  memory the drops left behind: %ld KB (goal: no more than %ld KB, what the records of "
        "as many other items, folders and their servers, took in this run); the first half of "
        "the drops %ld KB, the second half %ld KB\n",
        growth, recordsCost, halfway - before, growth - (halfway - before));
    std::printf(
        "  memory the same moves left behind in a bare QTreeWidget of the same rows, shown as "
        "the pane shows them: %ld KB (information: what Qt's view keeps of its own)\n",
        bareGrowth);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    BenchProcess process(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList sections = QCoreApplication::arguments().mid(1);
    const auto runs = [&sections](const char* section) {
        return sections.isEmpty() || sections.contains(QLatin1String(section));
    };
    bool ok = true;
    if (runs("walks") || runs("save")) {
        LoadedWorldView worldView;
        if (!worldView.load(kWalked)) {
            std::fprintf(stderr, "the World View was not read whole\n");
            return 1;
        }
        ok = (!runs("walks") || walksOfTheWorldView(worldView)) && ok;
        ok = (!runs("save") || saveOfTheWorldView(worldView)) && ok;
    }
    if (runs("drops") || runs("drops-201000")) {
        ok = dropsInAWorldView({1000, 200}, "201,000", 1) && ok;
    }
    if (runs("drops") || runs("drops-2800000")) {
        ok = dropsInAWorldView({1400000, 1}, "2,800,000", 2) && ok;
    }
    return ok ? 0 : 1;
}
