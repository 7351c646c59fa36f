// One keystroke of the search bar's filter box over a shown data grid of
// 100,000 rows x 10 columns, against a bare case-insensitive search of the
// same texts in the same run. The keystrokes narrow ("e", then "ele"), widen
// again ("e") and clear; each hides or shows the rows that change and lays
// the grid out once. Every run checks that the grid shows, after each
// keystroke, the rows the bare search kept. Figures are medians of the runs.

#include "grid/mygrid.h"

#include "benchprocess.h"
#include "benchtools.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kRuns = 5;

using Table = std::vector<std::vector<QString>>;

Table makeTable() {
    QRandomGenerator random(7);
    static const char* const kWords[] = {"Element", "router", "LINK", "port", "Server", "node"};
    Table table(kRows, std::vector<QString>(kColumns));
    for (auto& row : table) {
        for (QString& text : row) {
            text = QStringLiteral("%1-%2").arg(QLatin1String(kWords[random.bounded(6)]),
                                               QString::number(random.bounded(100000)));
        }
    }
    return table;
}

// The rows of the table whose texts hold `filter`, found the plainest way.
int bareSearch(const Table& table, const QString& filter) {
    int matched = 0;
    for (const auto& row : table) {
        matched += std::any_of(row.begin(), row.end(), [&](const QString& text) {
            return text.contains(filter, Qt::CaseInsensitive);
        });
    }
    return matched;
}

const QString kKeystrokes[] = {QStringLiteral("e"), QStringLiteral("ele"), QStringLiteral("e"),
                               QString()};

}  // namespace

int main(int argc, char** argv) {
    BenchProcess process(argc, argv);
    const Table table = makeTable();

    CMyGrid grid;
    grid.SetSavePrefsOnReset(false);
    grid.Create(QRect(0, 0, 1000, 700), nullptr, 100);
    grid.SetRowCount(kRows + 1);
    grid.SetColumnCount(kColumns);
    grid.SetFixedRowCount(1);
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            grid.SetItemText(row, col, table[static_cast<size_t>(row - 1)][col]);
        }
    }
    grid.show();

    // The rows the bare search keeps at each keystroke: what the grid must show.
    std::vector<int> bareMatches;
    const double baseline = medianSeconds(kRuns, [&] {
        QElapsedTimer timer;
        timer.start();
        bareMatches.clear();
        for (const QString& text : kKeystrokes) {
            bareMatches.push_back(text.isEmpty() ? kRows : bareSearch(table, text));
        }
        return timer.nsecsElapsed() / 1e9;
    });
    bool ok = true;
    const double filtered = medianSeconds(kRuns, [&] {
        double seconds = 0;
        for (size_t keystroke = 0; keystroke < std::size(kKeystrokes); ++keystroke) {
            QElapsedTimer timer;
            timer.start();
            grid.FilterRows(kKeystrokes[keystroke], CMyGrid::kFilterHide);
            seconds += timer.nsecsElapsed() / 1e9;
            if (grid.GetVisibleRowCount() != bareMatches[keystroke]) {
                std::fprintf(stderr, "\"%s\" shows %d rows, not %d\n",
                             qPrintable(kKeystrokes[keystroke]), grid.GetVisibleRowCount(),
                             bareMatches[keystroke]);
                ok = false;
            }
        }
        return seconds;
    });

    printMachineLoad();
    std::printf(
        "filter 100,000 x 10, four keystrokes: bare search %.4f s, grid %.4f s "
        "(medians of %d)%s\n",
        baseline, filtered, kRuns, ok ? ", the rows shown checked" : ", ROWS SHOWN WRONG");
    std::printf("filter keystrokes against a bare search: %.2f (goal: <= 3)\n",
                filtered / baseline);
    return ok ? 0 : 1;
}
