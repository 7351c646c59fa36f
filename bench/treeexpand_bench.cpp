// A server node of 10,000 items opened the way the user opens it: a click on
// its expand button in the World View pane of the running program sends the
// tree request to the fake server on the loopback, the reply comes back
// through the tree pipe and is read into the tree, until the node is painted
// expanded. Against addChildren of the same labels and icons into a shown
// QTreeWidget, expanded and painted, in the same run: the bare work of
// showing those items. Every run checks the items the node ends with (their
// count, labels in order, and tree URLs). Also the longest stall of the UI
// thread (the largest gap between two ticks of a 1 ms timer) and the most
// processor time the UI thread used between two ticks, which a busy
// machine does not lengthen.
// Beside them, the part of the path that no reading of the reply can
// shorten, in the same run: the connection probe and the GET of the reply
// through the program's HTTP client with the body read whole, and a bare
// expat parse of the reply's bytes that only counts its elements; and the
// UI thread's reading of the reply: the processor time it spends from the
// click to the painted node beyond what addChildren takes for the same
// items. And the download thread's part: the reply parsed into the tree
// pipe's events as that thread parses it, against the bare parse.

#include "app/theapp.h"
#include "benchdisposal.h"
#include "benchhome.h"
#include "benchtools.h"
#include "frame/mainframe.h"
#include "framework/kmemory.h"
#include "net/netthread.h"
#include "net/treeevents.h"
#include "net/treestreamparser.h"
#include "platform/http.h"
#include "platform/webschemes.h"
#include "server/mysystem.h"
#include "support/fakevelnixserver.h"
#include "tree/leftview.h"
#include "tree/mytree.h"
#include "tree/treeimages.h"
#include "tree/treenode.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <expat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr int kRuns = 5;
// Runs before those measured. The first expansion of a run also pays for
// what the program's start leaves running on the UI thread (the web pane's
// engine starting) and for the first connection: reported on its own.
constexpr int kWarmUpRuns = 1;
constexpr int kWaitMs = 60000;
// More turns than the steps before a run leave work for.
constexpr int kSettleTurns = 1000;

QString itemLabel(int index) {
    return QStringLiteral("interface-%1").arg(index);
}

QByteArray treeReply() {
    QByteArray reply = "<tree>\n";
    for (int i = 0; i < kItems; ++i) {
        reply += "  <item label='" + itemLabel(i).toUtf8() + "' tree-url='/i/" +
                 QByteArray::number(i) + "'/>\n";
    }
    return reply + "</tree>\n";
}

// Lets events run until the condition holds; false after kWaitMs.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    // A turn waits for an event; this one comes however quiet the loop is.
    QTimer pulse;
    pulse.start(5);
    while (!condition()) {
        if (waited.elapsed() > kWaitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Seconds {
    double wall = 0;
    double cpu = 0;  // of the UI thread
};

// Notes the first paint of a widget that shows what is watched for: the
// moment the user sees it, whatever the program does after the paint in
// the same turn of the event loop.
class PaintNotingApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Clocks start now; `shows` tells whether the widget now shows it.
    void Watch(const QWidget* widget, std::function<bool()> shows) {
        m_widget = widget;
        m_shows = std::move(shows);
        m_painted.reset();
        m_wall.start();
        m_cpuAtStart = threadCpuNanoseconds();
    }
    // Since Watch, until the paint; empty before it.
    std::optional<Seconds> Painted() const { return m_painted; }

    bool notify(QObject* receiver, QEvent* event) override {
        const bool handled = QApplication::notify(receiver, event);
        if (!m_painted && receiver == m_widget && event->type() == QEvent::Paint && m_shows()) {
            m_painted =
                Seconds{m_wall.nsecsElapsed() / 1e9, (threadCpuNanoseconds() - m_cpuAtStart) / 1e9};
        }
        return handled;
    }

private:
    const QWidget* m_widget = nullptr;
    std::function<bool()> m_shows;
    std::optional<Seconds> m_painted;
    QElapsedTimer m_wall;
    qint64 m_cpuAtStart = 0;
};

// Runs the events waiting, and those they post, until none is left.
void runWaitingEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int turn = 0; turn < kSettleTurns && dispatcher->processEvents(QEventLoop::AllEvents);
         ++turn) {
    }
}

// Seconds to add the labels and icons under one node of a shown tree,
// expand it and paint it.
Seconds bareInsert(const QSize& size, const QIcon& icon) {
    QTreeWidget control;
    control.setHeaderHidden(true);
    control.setUniformRowHeights(true);
    control.resize(size);
    control.show();
    auto* node = new QTreeWidgetItem(&control, QStringList(QStringLiteral("node")));
    control.viewport()->repaint();
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = threadCpuNanoseconds();
    QList<QTreeWidgetItem*> children;
    children.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        auto* child = new QTreeWidgetItem(QStringList(itemLabel(i)));
        child->setIcon(0, icon);
        children.append(child);
    }
    node->addChildren(children);
    node->setExpanded(true);
    control.viewport()->repaint();
    return {timer.nsecsElapsed() / 1e9, (threadCpuNanoseconds() - cpu) / 1e9};
}

// Whether the node holds the reply's items: their number, their labels in
// order and the tree URL each was given.
bool holdsTheReply(QTreeWidgetItem* node) {
    if (node->childCount() != kItems) {
        std::fprintf(stderr, "the node holds %d items, not %d\n", node->childCount(), kItems);
        return false;
    }
    for (int i = 0; i < kItems; ++i) {
        const CMyItem* record = CTreeNode::RecordOf(node->child(i));
        if (node->child(i)->text(0) != itemLabel(i) || record == nullptr ||
            record->TreeURL != QStringLiteral("/i/%1").arg(i)) {
            std::fprintf(stderr, "item %d is %s\n", i, qPrintable(node->child(i)->text(0)));
            return false;
        }
    }
    return true;
}

// Seconds for the probe and the GET of the reply, the body read whole;
// negative when either failed or the body is not the reply's.
double fetchSeconds(const QString& baseUrl, qsizetype replyBytes) {
    QElapsedTimer timer;
    timer.start();
    CHttpRequest probe;
    probe.SetUrl(HttpUrl(baseUrl + QStringLiteral("/n?checkconnection=1")));
    probe.SetMethod(HttpMethod::Post);
    const bool probed = probe.Send() && probe.StatusCode() == 200;
    probe.Close();
    CHttpRequest get;
    get.SetUrl(HttpUrl(baseUrl + QStringLiteral("/n")));
    get.SetMethod(HttpMethod::Get);
    qsizetype bodyBytes = 0;
    if (probed && get.Send() && get.StatusCode() == 200) {
        std::vector<char> buffer(64 * 1024);
        qint64 read = 0;
        while ((read = get.Read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0) {
            bodyBytes += read;
        }
    }
    get.Close();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return bodyBytes == replyBytes ? seconds : -1;
}

void countElement(void* count, const XML_Char*, const XML_Char**) {
    ++*static_cast<int*>(count);
}

// Seconds for a bare parse of the reply; negative when it was not read whole.
double bareParseSeconds(const QByteArray& reply) {
    QElapsedTimer timer;
    timer.start();
    int elements = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, countElement);
    const bool parsed =
        XML_Parse(parser, reply.constData(), static_cast<int>(reply.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return parsed && elements == kItems + 1 ? seconds : -1;
}

// The start events among the blocks.
int startEvents(const std::vector<QByteArray>& blocks) {
    int starts = 0;
    for (const QByteArray& block : blocks) {
        CTreeEventCursor cursor(block);
        CTreeEvent event;
        while (cursor.Next(event)) {
            starts += event.kind == treeevents::kStart ? 1 : 0;
        }
    }
    return starts;
}

// Seconds to parse the reply into the tree pipe's events as the download
// thread does, in the chunks it reads; negative when the events are not
// the reply's.
double eventParseSeconds(const QByteArray& reply) {
    constexpr qsizetype kPieceBytes = CNetThread::kTreeChunkBytes;
    std::vector<QByteArray> blocks;
    QElapsedTimer timer;
    timer.start();
    bool parsed = true;
    {
        CTreeEventWriter writer([&blocks](QByteArray block) {
            blocks.push_back(std::move(block));
            return true;
        });
        CTreeStreamParser parser(CTreeStreamParser::Input::Utf8Bytes, writer);
        for (qsizetype at = 0; parsed && at < reply.size(); at += kPieceBytes) {
            const qsizetype length = std::min(kPieceBytes, reply.size() - at);
            parsed = parser.Feed(reply.constData() + at, length, at + length == reply.size());
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return parsed && startEvents(blocks) == kItems + 1 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The allocator as the program sets it, which also keeps the baseline
    // from taking its pages afresh in one run and not the next.
    kSetUpAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterWebSchemes();
    PaintNotingApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir home;
    UseOwnHome(home.path());

    FakeVelnixServer server;
    const QByteArray reply = treeReply();
    server.Script("/n", FakeVelnixServer::Reply::Xml(reply));
    // The session's probe of the URL gets the short answer a server gives it.
    server.Script("/n", "checkconnection=1", FakeVelnixServer::Reply::Xml({}));

    bool ok = true;
    std::vector<double> expandRuns;
    std::vector<double> expandCpuRuns;
    std::vector<double> stallRuns;
    std::vector<double> stallCpuRuns;
    std::vector<double> bareRuns;
    std::vector<double> bareCpuRuns;
    std::vector<double> fetchRuns;
    std::vector<double> parseRuns;
    std::vector<double> eventParseRuns;
    {
        CTheApp app;
        app.Popups().SetPresenter([](QWidget*, const QString&, const QString& text, int) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            return 1;
        });
        if (!app.InitInstance({})) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        CMainFrame* frame = app.MainFrame();
        frame->resize(1024, 768);
        frame->show();
        CLeftView* pane = frame->GetLeftView();
        CMyTree& tree = app.Tree();
        if (tree.GetRootItem() == nullptr) {
            tree.AddRootItem(QStringLiteral("World View"));
        }
        CMySystem connection;
        connection.Host = QStringLiteral("127.0.0.1");
        connection.WebPort = static_cast<quint16>(server.Port());
        QTreeWidgetItem* serverItem =
            tree.AddSystemItem(tree.GetRootItem(), QStringLiteral("Srv"), connection);
        tree.AddItemsFromXML(
            QStringLiteral("<tree><item label='panel'/><item label='Node' tree-url='/n'/></tree>"),
            serverItem);
        QTreeWidgetItem* node = tree.FindChildByLabel(QStringLiteral("Node"), serverItem);
        if (pane == nullptr || node == nullptr) {
            std::fprintf(stderr, "no World View pane or node\n");
            return 1;
        }
        tree.Expand(serverItem, true);
        tree.SelectItem(serverItem, true);
        for (int run = 0; run < kWarmUpRuns + kRuns; ++run) {
            tree.DeleteChildren(node);
            tree.SetHasChildren(node, true);
            pane->scrollToItem(node);
            pane->viewport()->repaint();
            const QRect text = pane->ItemTextRect(node);
            const QPoint button(text.left() - pane->indentation() / 2, text.center().y());

            // What the steps before left waiting (the pane's repaint, the main
            // window's once the bare tree's window closed, the web pane's
            // engine) runs before the clocks start, not inside the expansion;
            // and the last run's items are freed, as the program frees them
            // before the user's next click.
            runWaitingEvents();
            freeDisposedItems();
            StallMeter stalls;
            stalls.Start();
            application.Watch(pane->viewport(), [node] {
                return node->isExpanded() && node->childCount() == kItems;
            });
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, button);
            ok = waitFor([&] { return application.Painted().has_value(); }) && ok;
            const Seconds painted = application.Painted().value_or(Seconds{});
            expandRuns.push_back(painted.wall);
            expandCpuRuns.push_back(painted.cpu);
            // Events that waited behind the expansion count as stalls too.
            QCoreApplication::processEvents();
            stalls.Stop();
            stallRuns.push_back(stalls.LongestMs());
            stallCpuRuns.push_back(stalls.LongestBusyMs());
            if (!holdsTheReply(node)) {
                ok = false;
                break;
            }
            const CMyItem* first = CTreeNode::RecordOf(node->child(0));
            // Run by run beside the expansion, so both see the same machine.
            const Seconds bare =
                bareInsert(pane->size(), TreeImageIcon(first != nullptr ? first->ImageIdx : 0));
            bareRuns.push_back(bare.wall);
            bareCpuRuns.push_back(bare.cpu);
            fetchRuns.push_back(fetchSeconds(server.BaseUrl(), reply.size()));
            parseRuns.push_back(bareParseSeconds(reply));
            eventParseRuns.push_back(eventParseSeconds(reply));
            if (fetchRuns.back() < 0 || parseRuns.back() < 0 || eventParseRuns.back() < 0) {
                std::fprintf(stderr, "the reply was not fetched or parsed whole\n");
                ok = false;
            }
        }
    }
    if (expandRuns.size() <= kWarmUpRuns || bareRuns.size() <= kWarmUpRuns) {
        std::fprintf(stderr, "no expansion was measured\n");
        return 1;
    }
    const double firstExpandSeconds = expandRuns.front();
    const double firstStallCpuMs = stallCpuRuns.front();
    for (std::vector<double>* runs :
         {&expandRuns, &expandCpuRuns, &stallRuns, &stallCpuRuns, &bareRuns, &bareCpuRuns,
          &fetchRuns, &parseRuns, &eventParseRuns}) {
        runs->erase(runs->begin(), runs->begin() + kWarmUpRuns);
    }
    const double expandSeconds = median(expandRuns);
    const double bareSeconds = median(bareRuns);

    printMachineLoad();
    std::printf("reply: %d items under one node%s\n", kItems,
                ok ? ", every run's items checked" : "; THE ITEMS ARE WRONG");
    std::printf("addChildren into a shown QTreeWidget: %.3f s (median of %zu)\n", bareSeconds,
                bareRuns.size());
    std::printf("expand-button click to the node painted: %.3f s (median of %zu)\n", expandSeconds,
                expandRuns.size());
    std::printf("expansion vs addChildren: %.2f (goal: <= 2)\n", expandSeconds / bareSeconds);
    std::printf(
        "the run's first expansion, left out above: %.3f s, its longest busy turn %.1f ms of "
        "UI-thread processor time (information)\n",
        firstExpandSeconds, firstStallCpuMs);
    const double fetch = median(fetchRuns);
    const double parse = median(parseRuns);
    std::printf("probe and GET of the reply, read whole: %.4f s; bare parse of it: %.4f s\n", fetch,
                parse);
    const double eventParse = median(eventParseRuns);
    std::printf(
        "the reply parsed into events as the download thread parses it: %.4f s, %.2f times "
        "the bare parse (information)\n",
        eventParse, eventParse / parse);
    std::printf("those two and addChildren vs addChildren: %.2f (information)\n",
                (fetch + parse + bareSeconds) / bareSeconds);
    // The UI thread's own time, which the machine's other work does not lengthen.
    const double expandCpu = median(expandCpuRuns);
    const double bareCpu = median(bareCpuRuns);
    std::printf("UI-thread processor time, click to painted node: %.4f s; addChildren: %.4f s\n",
                expandCpu, bareCpu);
    std::printf(
        "reading the reply on the UI thread, beyond addChildren: %.4f s vs the bare "
        "parse %.4f s (goal: <=)\n",
        expandCpu - bareCpu, parse);
    std::printf(
        "UI-thread stall: %.1f ms wall (longest of all runs %.1f ms); its longest busy "
        "turn: %.1f ms of UI-thread processor time (goal: < 50), longest of all runs "
        "%.1f ms\n",
        median(stallRuns), *std::max_element(stallRuns.begin(), stallRuns.end()),
        median(stallCpuRuns), *std::max_element(stallCpuRuns.begin(), stallCpuRuns.end()));
    return ok ? 0 : 1;
}
