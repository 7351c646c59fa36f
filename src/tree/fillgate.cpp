#include "tree/fillgate.h"

#include "framework/klog.h"
#include "resources/menus.h"
#include "tree/leftview.h"
#include "tree/mytree.h"

#include <algorithm>
#include <iterator>

namespace {

// The World View commands of the main window's menus: New, Open, Save and
// Save As World View, each from its menu and its key, and New Server or
// New Folder, whichever the selected item takes.
constexpr int kMainWindowCommands[] = {
    kNewWorldViewCommand,       kFileNewWorldViewCommand,     kOpenWorldViewCommand,
    kOpenWorldViewPopupCommand, kSaveWorldViewCommand,        kSaveWorldViewPopupCommand,
    kSaveWorldViewAsCommand,    kSaveWorldViewAsPopupCommand, kNewItemCommand,
};

// The World View's own commands that leave it as it is.
constexpr int kGoingOn[] = {CLeftView::kHelp, CLeftView::kNewWindow, CLeftView::kEditCopy};

template <std::size_t N>
bool isOneOf(int commandId, const int (&ids)[N]) {
    return std::find(std::begin(ids), std::end(ids), commandId) != std::end(ids);
}

}  // namespace

bool CFillGate::Waits(int commandId) const {
    return m_tree.IsFilling() &&
           (CLeftView::IsOwnCommand(commandId) || isOneOf(commandId, kMainWindowCommands)) &&
           !isOneOf(commandId, kGoingOn);
}

bool CFillGate::Holds(int commandId) const {
    if (!Waits(commandId)) {
        return false;
    }
    kDebugLog(u"Command %d waits until the World View has gone in\n", commandId);
    return true;
}

bool CFillGate::WaitsForScriptStep() const {
    return m_tree.IsFilling();
}
