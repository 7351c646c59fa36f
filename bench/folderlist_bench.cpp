// The right-hand list of a folder's children, for a World View root of
// 1,400,000 folders:
// - selecting the folder: the UI thread's processor time from the list's
//   columns and rows set to its first paint, in each list style, against a
//   folder of 1,000 children shown the same way in the same run, and what
//   memory the list took meanwhile, per row. Every run checks that the list
//   holds every child, shows the last one where it says, and made no
//   record of any.
// - the program on such a World View, named on its command line: the time
//   from SIGTERM, sent a second after the World View is in (the list of
//   its root shown), to the program's end.
// "--list" or "--sigterm" runs one of the two alone.

#include "benchhome.h"
#include "benchprocess.h"
#include "benchtools.h"
#include "frame/folderlist.h"
#include "frame/folderrowsview.h"
#include "settings/preferences.h"
#include "tree/myitem.h"
#include "tree/mytree.h"
#include "tree/treenode.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kLargeFolder = 1400000;
constexpr int kSmallFolder = 1000;

QString childLabel(int child) {
    return QStringLiteral("F%1").arg(child);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A World View whose root holds a folder of each size, read lean as the
// program reads one, and the folder list shown beside it.
class ListBench {
public:
    ListBench() {
        m_tree.AttachTreeCtrl(&m_control);
        QString text = QStringLiteral("<tree><root label='World View'><folder label='Small'>");
        for (int child = 0; child < kSmallFolder; ++child) {
            text += QStringLiteral("<folder label='%1'/>").arg(childLabel(child));
        }
        text += QStringLiteral("</folder><folder label='Large'>");
        for (int child = 0; child < kLargeFolder; ++child) {
            text += QStringLiteral("<folder label='%1'/>").arg(childLabel(child));
        }
        text += QStringLiteral("</folder></root></tree>");
        m_read = m_tree.ReplaceFromXML(std::move(text)) == 1;
        m_list.resize(1000, 700);
        m_list.show();
        QCoreApplication::processEvents();
    }

    bool Read() const { return m_read && folder(1)->childCount() == kLargeFolder; }

    struct Selection {
        double cpuMs = -1;
        long grownKilobytes = 0;
    };

    // Shows the folder's children in the style as the view does when its
    // folder is selected: columns, rows, and the turn that lays them out
    // and paints them. -1 when the list is not right.
    Selection Select(int which, int mode) {
        m_list.SetMode(mode);
        m_list.DeleteAllItems();
        QCoreApplication::processEvents();
        ::malloc_trim(0);
        PaintCounter painted(m_list.View()->viewport());
        Selection selection;
        const long before = statusKilobytes("VmRSS:");
        const qint64 start = threadCpuNanoseconds();
        m_list.SetColumns(kKindRoot, m_list.width());
        m_list.FillFromChildren(m_tree, folder(which), m_preferences);
        QCoreApplication::processEvents();
        const qint64 end = threadCpuNanoseconds();
        selection.grownKilobytes = statusKilobytes("VmRSS:") - before;
        if (painted.paints > 0 && holdsTheFolder(which)) {
            selection.cpuMs = (end - start) / 1e6;
        }
        return selection;
    }

private:
    QTreeWidgetItem* folder(int which) const { return m_control.topLevelItem(0)->child(which); }

    bool holdsTheFolder(int which) {
        const QTreeWidgetItem* shown = folder(which);
        const int children = shown->childCount();
        if (m_list.RowCount() != children) {
            std::fprintf(stderr, "the list holds %d rows of %d\n", m_list.RowCount(), children);
            return false;
        }
        CFolderRowsView& view = *m_list.View();
        const QModelIndex last = m_list.Model().index(children - 1, 0);
        view.scrollTo(last);
        if (last.data().toString() != childLabel(children - 1) ||
            view.indexAt(view.visualRect(last).center()) != last) {
            std::fprintf(stderr, "the last row is not shown where the list says\n");
            return false;
        }
        view.scrollToTop();
        for (int child = 0; child < children; ++child) {
            if (CTreeNode::NodeOf(shown->child(child))->madeRecord() != nullptr) {
                std::fprintf(stderr, "the list made the record of row %d\n", child);
                return false;
            }
        }
        return true;
    }

    CPreferences m_preferences;
    QTreeWidget m_control;
    CMyTree m_tree;
    CFolderList m_list;
    bool m_read = false;
};

bool selectingTheFolder() {
    ListBench bench;
    if (!bench.Read()) {
        std::fprintf(stderr, "the World View was not read\n");
        return false;
    }
    const struct {
        int mode;
        const char* name;
    } styles[] = {{CFolderList::kIcon, "large icons"},
                  {CFolderList::kSmallIcon, "small icons"},
                  {CFolderList::kList, "list"},
                  {CFolderList::kDetails, "details"}};
    // Fonts, icons and the view's own first layout come before any run.
    bench.Select(0, CFolderList::kDetails);
    bench.Select(1, CFolderList::kIcon);
    printMachineLoad();
    std::printf(
        "folder list: a World View root's folder of %d children against one of %d, each row "
        "checked\n",
        kLargeFolder, kSmallFolder);
    for (const auto& style : styles) {
        std::vector<double> large;
        std::vector<double> small;
        std::vector<double> grown;
        for (int run = 0; run < kRuns; ++run) {
            const ListBench::Selection small1 = bench.Select(0, style.mode);
            const ListBench::Selection large1 = bench.Select(1, style.mode);
            if (small1.cpuMs < 0 || large1.cpuMs < 0) {
                return false;
            }
            small.push_back(small1.cpuMs);
            large.push_back(large1.cpuMs);
            grown.push_back(static_cast<double>(large1.grownKilobytes));
        }
        std::printf(
            "selecting the folder of %d children, %s: %.2f ms of UI-thread processor time (goal: "
            "< 50; median of %d)\n",
            kLargeFolder, style.name, median(large), kRuns);
        std::printf("  against %d children: %.2f (goal: 2 or less; %.2f ms)\n", kSmallFolder,
                    median(large) / median(small), median(small));
        std::printf(
            "  memory grown: %.0f KB, %.3f bytes a row (goal: none kept per row, under 0.1; "
            "median of %d)\n",
            median(grown), median(grown) * 1024 / kLargeFolder, kRuns);
    }
    return true;
}

// ---- the program ----

// 1,400,000 folders, each holding a server, right under the root.
QByteArray flatWorldView() {
    QByteArray text = "<tree>\n  <root label='World View'>\n";
    for (int folder = 0; folder < kLargeFolder; ++folder) {
        const QByteArray number = QByteArray::number(folder);
        text += "    <folder label='F" + number + "'><system label='s" + number + "' hostname='h" +
                number + "'/></folder>\n";
    }
    return text + "  </root>\n</tree>\n";
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the log says the World View named on the command line is in
// (it shows the one of the settings first).
bool commandLineWorldViewIn(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = log.readAll();
    const qsizetype named = text.indexOf(":: starting app with WorldView: ");
    return named >= 0 && text.indexOf("Tree: the World View is in.", named) > named;
}

// Seconds from SIGTERM, sent a second after the World View is in, to the
// program's end; -1 when it never got in or did not end within a minute.
double sigtermAfterTheFill(const std::vector<QByteArray>& command,
                           const std::vector<QByteArray>& environment, const QString& log) {
    QFile::remove(log);
    const pid_t pid = spawnProgram(command, environment);
    if (pid == 0) {
        return -1;
    }
    const auto ended = [pid] {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid;
    };
    bool in = false;
    QElapsedTimer waited;
    waited.start();
    while (!in && waited.elapsed() < 600000) {
        QThread::msleep(100);
        in = commandLineWorldViewIn(log);
        if (!in && ended()) {
            std::fprintf(stderr, "the program ended before the World View was in\n");
            return -1;
        }
    }
    if (!in) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "the World View never went in\n");
        return -1;
    }
    QThread::msleep(1000);
    QElapsedTimer timer;
    timer.start();
    ::kill(pid, SIGTERM);
    while (!ended()) {
        if (timer.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            std::fprintf(stderr, "the program went on for a minute after SIGTERM\n");
            return -1;
        }
        QThread::msleep(10);
    }
    return timer.nsecsElapsed() / 1e9;
}

bool sigtermAfterAFlatFill() {
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral(".config"));
    const QString settings = config + QStringLiteral("/Zorvic/QVX");
    const QString flat = home.filePath(QStringLiteral("flat.zwv"));
    const QString small = home.filePath(QStringLiteral("small.zwv"));
    if (!QDir().mkpath(settings) || !writeFile(flat, flatWorldView()) ||
        !writeFile(small, "<tree><root label='World View'><folder label='Lab'/></root></tree>\n") ||
        !writeFile(settings + QStringLiteral("/Quillex.ini"), "ZWV=" + small.toUtf8() + '\n') ||
        !writeFile(settings + QStringLiteral("/Quillex.dbg"), "1\n")) {
        std::fprintf(stderr, "could not write the settings\n");
        return false;
    }
    std::vector<QByteArray> environment{
        "HOME=" + home.path().toUtf8(), "XDG_CONFIG_HOME=" + config.toUtf8(),
        "XDG_DATA_HOME=" + home.filePath(QStringLiteral("data")).toUtf8(),
        "TMPDIR=" + home.path().toUtf8(), "QTWEBENGINE_DISABLE_SANDBOX=1"};
    // The program shows its window on the display there is, else offscreen
    // (this process itself runs offscreen either way).
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('=') + 1);
        if (name != "HOME=" && name != "XDG_CONFIG_HOME=" && name != "XDG_DATA_HOME=" &&
            name != "TMPDIR=" && name != "QT_QPA_PLATFORM=") {
            environment.push_back(variable);
        }
    }
    const std::vector<QByteArray> command{QUILLEX_BINARY, flat.toUtf8()};
    const QString log = settings + QStringLiteral("/Quillex.log");
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run) {
        seconds.push_back(sigtermAfterTheFill(command, environment, log));
        if (seconds.back() < 0) {
            return false;
        }
    }
    printMachineLoad();
    std::printf(
        "the program on a World View of %d folders each holding a server right under the root, "
        "named on its command line: SIGTERM a second after the World View is in ends it in %.2f "
        "s (goal: within 5; median of %d, longest %.2f s)\n",
        kLargeFolder, median(seconds), kRuns, *std::max_element(seconds.begin(), seconds.end()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    BenchProcess process(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool all = arguments.isEmpty();
    bool ok = true;
    if (all || arguments.contains(QStringLiteral("--list"))) {
        ok = selectingTheFolder() && ok;
    }
    if (all || arguments.contains(QStringLiteral("--sigterm"))) {
        ok = sigtermAfterAFlatFill() && ok;
    }
    return ok ? 0 : 1;
}
