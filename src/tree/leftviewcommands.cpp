// The World View pane's commands: new servers and folders, rename, delete,
// log in and out, refresh, a new instance, and the server's file objects.

#include "framework/kformat.h"
#include "framework/klog.h"
#include "framework/ktext.h"
#include "net/wireservices.h"
#include "platform/detachedprogram.h"
#include "tree/contextmenu.h"
#include "tree/debugtreeitem.h"
#include "tree/leftview.h"
#include "tree/leftviewhost.h"
#include "tree/mytree.h"
#include "tree/treenode.h"
#include "tree/treetexts.h"
#include "ui/busycursor.h"
#include "ui/popupmessages.h"

#include <QApplication>
#include <QUrl>

namespace {

// A new server's descriptor holds at most six slash-separated fields, read by index in NewServer:
// name, protocol, host, port, user and password.
constexpr int kMaxFields = 6;
// This is the port given to a new server whose port field is empty and whose protocol field is
// exactly "https".
constexpr int kHttpsPort = 443;

// The content of a new text file on the server.
constexpr QStringView kNewFileContent = u"Test message\nTest message!";

// A value of a services query: percent-encoded so that "&", "=" and "+"
// in a name never add parameters; "/" stays a path separator. Control
// characters cannot be part of a name: false, and nothing is encoded.
bool EncodeObjectPath(const QString& path, QString& encoded) {
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    // The second argument names the bytes kept as they are, here only the slash. For example, "a
    // b&c/d" becomes "a%20b%26c/d". The result is plain ASCII, so reading it as Latin-1 loses
    // nothing.
    encoded = QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    return true;
}

// Shows a popup of the given type and returns the user's answer, which callers compare with
// kAnswerYes or kAnswerCancel.
int messageBox(const QString& text, int type) {
    return WireServices().PopupMessage(text, type);
}

// The application's pump: it lets nothing run while the program starts or
// ends, so a close that arrives meanwhile never runs inside a command.
void pumpMessages() {
    WireServices().PumpMessages();
}

}  // namespace

// This covers the whole XML command range plus the fixed ids below. OnCommand returns false for
// every other id, so the caller can route it elsewhere.
bool CLeftView::IsOwnCommand(int commandId) {
    if (commandId >= kFirstXmlCommand && commandId <= kLastXmlCommand) {
        return true;
    }
    switch (commandId) {
        case kNewServer:
        case kNewServerPopup:
        case kNewFolder:
        case kNewFolderPopup:
        case kNewWindow:
        case kRefresh:
        case kRefreshPopup:
        case kHelp:
        case kDebug:
        case kLogIn:
        case kLogOut:
        case kRenameServer:
        case kRenameFolder:
        case kRenameKey:
        case kDeleteServer:
        case kDeleteFolder:
        case kOpenObject:
        case kCreateFolderObject:
        case kCreateFileObject:
        case kDeleteObjects:
        case kCopyObject:
        case kObjectProperties:
        case kEditCopy:
        case kEditCut:
        case kEditPaste:
            return true;
        default:
            return false;
    }
}

bool CLeftView::IsCommandEnabled(int commandId) {
    // A command the gate waits on is greyed out before any check of the item is made.
    if (m_gate.Waits(commandId)) {
        return false;
    }
    // With no record the kind is 0, which matches none of the kinds below, so delete and object
    // commands are disabled.
    QTreeWidgetItem* item = commandItem(nullptr);
    const CMyItem* record = recordOf(item);
    const int kind = record != nullptr ? record->ItemType : 0;
    const CServerConnection* system = ConnectionOf(record);
    // Commands not listed, such as new server, refresh or help, are enabled whenever the gate
    // allows them.
    switch (commandId) {
        case kLogIn:
            return system != nullptr && !system->LoggedIn;
        case kLogOut:
            return system != nullptr && system->LoggedIn;
        case kRenameServer:
        case kRenameFolder:
        case kRenameKey:
            return canRename(item);
        case kDeleteServer:
            return kind == kKindSystem;
        case kDeleteFolder:
            return kind == kKindFolder;
        case kOpenObject:
        case kCreateFolderObject:
        case kCreateFileObject:
        case kDeleteObjects:
        case kCopyObject:
        case kObjectProperties:
            return kind == kKindDirectory;
        default:
            return true;
    }
}

// Returns true for every own command, even one that is then ignored, so that it is not passed on.
// Returns false only for foreign ids.
bool CLeftView::OnCommand(int commandId) {
    if (!IsOwnCommand(commandId)) {
        return false;
    }
    // A command the gate holds is swallowed: it is reported as handled but never run.
    if (m_gate.Holds(commandId)) {
        return true;
    }
    if (commandId >= kFirstXmlCommand && commandId <= kLastXmlCommand) {
        QTreeWidgetItem* target = GetTargetItem();
        // The menu's target must be the selected item before a custom command acts on the
        // selection. m_menuSelected forces the reselect even when the target already is the last
        // selection.
        if (target != nullptr && (target != m_tree.GetLastSelection() || m_menuSelected)) {
            kDebugLog(
                u">> we need to force the item under the RMC menu to be selected in order "
                u"to handle a custom command!\n");
            m_tree.SelectItem(target, false);
            m_menuSelected = false;
        }
        // The command runs only while the program is up, the pane is visible and this thread is
        // not being aborted. Otherwise it is still reported as handled.
        if (m_host.IsAppUp() && isVisible() && !m_host.OnAbortedThread()) {
            RunItemMenuCommand(commandId);
        }
        return true;
    }
    // Clipboard commands skip the enabled check below, so they reach the drag-drop helper whatever
    // the item's kind.
    switch (commandId) {
        case kEditCopy:
            m_dragDrop.Copy(commandItem(nullptr));
            return true;
        case kEditCut:
            m_dragDrop.Cut(commandItem(nullptr));
            return true;
        case kEditPaste:
            m_dragDrop.Paste(commandItem(nullptr));
            return true;
        default:
            break;
    }
    // A disabled command is logged and still counted as handled, so no other handler gets it.
    if (!IsCommandEnabled(commandId)) {
        kDebugLog(u"CLeftView: command %d does not apply to the item\n", commandId);
        return true;
    }
    switch (commandId) {
        case kNewServer:
        case kNewServerPopup:
            NewServer(nullptr, {});
            break;
        case kNewFolder:
        case kNewFolderPopup:
            NewFolder(nullptr, {});
            break;
        case kNewWindow:
            OpenNewInstance();
            break;
        case kRefresh:
        case kRefreshPopup:
            RefreshItem(nullptr);
            break;
        case kHelp:
            // The item's help URL is passed only while an info tip is shown or a menu is tracked.
            // Otherwise the empty URL opens the help's start page.
            m_host.LaunchHelp(IsInfoTipShown() || m_menuTracked ? GetHelpURL(nullptr) : QString());
            ClearMenuHelpFlag();
            break;
        case kDebug: {
            // The dialog is modal: exec returns when it closes, and the object lives on the stack
            // until then.
            CDebugTreeItem debugger(m_tree, commandItem(nullptr), *this, m_host, this);
            debugger.exec();
            break;
        }
        case kLogIn:
            LogIn();
            break;
        case kLogOut:
            // Choosing Log Out with Ctrl or Shift held logs back in right after; see LogOut.
            LogOut((QApplication::keyboardModifiers() &
                    (Qt::ControlModifier | Qt::ShiftModifier)) != 0);
            break;
        case kRenameServer:
        case kRenameFolder:
        case kRenameKey:
            RenameItem(nullptr);
            break;
        case kDeleteServer:
            DeleteServer(nullptr);
            break;
        case kDeleteFolder:
            DeleteFolder(nullptr);
            break;
        case kOpenObject:
            OpenObject();
            break;
        case kCreateFolderObject:
            CreateFolderObject();
            break;
        case kCreateFileObject:
            CreateFileObject();
            break;
        case kDeleteObjects:
            DeleteObjects();
            break;
        case kCopyObject:
            CopyObject();
            break;
        // Only kObjectProperties reaches this branch, since every other own command has its own
        // case or returned earlier.
        default:
            ObjectProperties();
            break;
    }
    return true;
}

// ---- new, rename, delete ----

bool CLeftView::placeNewItem(QTreeWidgetItem* target, QTreeWidgetItem*& parent,
                             QTreeWidgetItem*& after) const {
    // A folder or the root takes the new item as a child, at the position m_tree.RootLevel()
    // gives. A server entry gets it as its next sibling under the same parent. Any other kind, or
    // no record, returns false and nothing is added.
    const CMyItem* record = recordOf(target);
    switch (record != nullptr ? record->ItemType : 0) {
        case kKindFolder:
        case kKindRoot:
            parent = target;
            after = m_tree.RootLevel();
            return true;
        case kKindSystem:
            parent = target->parent();
            after = target;
            return true;
        default:
            return false;
    }
}

void CLeftView::NewServer(QTreeWidgetItem* item, const QString& descriptor) {
    // The given item's id is read before messages are pumped, because pumped events may remove the
    // item. The item is looked up again by this id below.
    const quint32 givenId = CTreeNode::ItemIdOf(item);
    pumpMessages();
    if (m_gate.Holds(kNewServer)) {
        return;
    }
    const QString defaultName = LookupText(QStringLiteral("New Server"));
    QStringList fields;
    // For example, "Lab/https/srv1" gives name Lab, protocol https and host srv1; the empty port
    // field then yields 443, and user and password stay empty. With an empty descriptor the
    // looked-up "New Server" text is parsed instead, so it becomes only the name and the protocol
    // is http.
    kParseDelimedList(descriptor.isEmpty() ? defaultName : descriptor, fields, kMaxFields, u'/',
                      true);
    // Fields past the end read as empty, so a short descriptor falls back to the defaults below.
    const auto field = [&fields](int index) {
        return index < fields.size() ? fields.at(index).trimmed() : QString();
    };
    std::unique_ptr<CServerConnection> session = NewServerConnection();
    const QString name = field(0).isEmpty() ? defaultName : field(0);
    session->Protocol = field(1).isEmpty() ? QStringLiteral("http") : field(1);
    session->Host = field(2);
    // Only the exact lower-case scheme means the TLS port.
    session->WebPort =
        !field(3).isEmpty()
            ? field(3).toInt()
            : (session->Protocol == u"https" ? kHttpsPort : CServerConnection::kDefaultWebPort);
    session->User = field(4);
    session->Password = field(5);

    // Placement starts from the item with the given id, else from the command's item. With no
    // record either way it falls back to the tree's root.
    item = givenId != 0 ? m_tree.FindItemById(givenId) : commandItem(nullptr);
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        item = m_tree.GetRootItem();
        record = recordOf(item);
    }
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* after = nullptr;
    const int kind = record != nullptr ? record->ItemType : int{kKindRoot};
    if (kind == kKindComponent || kind == kKindDirectory) {
        // Server items make room after their server entry.
        item = m_tree.FindSystemItem(item);
    }
    if (!placeNewItem(item, parent, after)) {
        return;
    }
    // A null result means nothing was added, and the tree is then not marked modified.
    QTreeWidgetItem* added = m_tree.AddSystemItem(parent, name, *session, after);
    if (added == nullptr) {
        return;
    }
    const quint32 addedId = CTreeNode::ItemIdOf(added);
    m_tree.SetModified();
    m_tree.SelectItem(added, false);
    // A server without a host has its label opened for editing at once. This happens only if the
    // item still exists after the selection's events and the rename is not held.
    if (session->Host.isEmpty()) {
        if (QTreeWidgetItem* shown = itemAgain(addedId, kRenameServer)) {
            startEdit(shown);
        }
    }
    pumpMessages();
}

void CLeftView::NewFolder(QTreeWidgetItem* item, const QString& name) {
    // Unlike NewServer, a call with no record does not fall back to the root: nothing is added.
    item = commandItem(item);
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    // As a new server, a new folder goes after the server of a server item.
    if (record->ItemType == kKindComponent || record->ItemType == kKindDirectory) {
        item = m_tree.FindSystemItem(item);
    }
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* after = nullptr;
    if (!placeNewItem(item, parent, after)) {
        return;
    }
    QTreeWidgetItem* added = m_tree.AddFolderItem(
        parent, name.isEmpty() ? LookupText(QStringLiteral("New Folder")) : name, after);
    if (added == nullptr) {
        return;
    }
    // This expands the item used for placement; for a server entry that is the server itself, not
    // the new folder's parent.
    item->setExpanded(true);
    const quint32 addedId = CTreeNode::ItemIdOf(added);
    m_tree.SelectItem(added, false);
    pumpMessages();
    // Only a folder given no name opens its label for editing; a named one keeps the name it was
    // given.
    if (name.isEmpty()) {
        if (QTreeWidgetItem* shown = itemAgain(addedId, kRenameFolder)) {
            startEdit(shown);
        }
    }
}

// Only server and folder entries qualify; this also decides whether the three rename commands are
// enabled.
bool CLeftView::canRename(QTreeWidgetItem* item) const {
    const CMyItem* record = recordOf(item);
    return record != nullptr &&
           (record->ItemType == kKindSystem || record->ItemType == kKindFolder);
}

void CLeftView::RenameItem(QTreeWidgetItem* item) {
    item = commandItem(item);
    if (!canRename(item)) {
        return;
    }
    startEdit(item);
    pumpMessages();
}

void CLeftView::startEdit(QTreeWidgetItem* item) {
    // Callers check for a record first. The id and old label let onItemChanged pick out this
    // edit's change and restore the label when the edit is refused.
    m_editedId = recordOf(item)->GetItemId();
    m_labelBeforeEdit = item->text(0);
    scrollToItem(item);
    editItem(item, 0);
}

void CLeftView::onItemChanged(QTreeWidgetItem* item) {
    CMyItem* record = recordOf(item);
    // Every text change of any item arrives here, and only the item under edit goes on. m_editedId
    // is cleared first, so the setText calls below, which change the item again, return at once.
    if (record == nullptr || m_editedId == 0 || record->GetItemId() != m_editedId) {
        return;
    }
    m_editedId = 0;
    QString text = item->text(0);
    kstrncpy(text, QStringView(text), CMyItem::kMaxLabel + 1);
    // A label made only of tabs, line breaks and spaces counts as blank, and so does an empty one,
    // since all_of over an empty range is true. Either way the old label comes back.
    const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
    });
    // A label begun before a World View started going in is not taken.
    if (blank || m_gate.Holds(kRenameKey)) {
        item->setText(0, m_labelBeforeEdit);
        return;
    }
    item->setText(0, text);
    record->SetLabel(text);
    m_tree.SetModified();
    // Renaming a server leaves the right-hand side as it is; folders rebuild it.
    if (record->ItemType != kKindSystem) {
        m_host.RebuildRHS();
    }
}

void CLeftView::DeleteServer(QTreeWidgetItem* item) {
    item = commandItem(item);
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    // Only the id is kept across the modal question, since the item may be gone when it returns.
    // removeAsked looks it up again.
    const quint32 itemId = record->GetItemId();
    if (messageBox(kFormat(u"Are you sure you want to delete server '%s' ?", record->GetLabel()),
                   kPopupYesNo) == kAnswerYes) {
        removeAsked(itemId, kDeleteServer);
    }
}

void CLeftView::DeleteFolder(QTreeWidgetItem* item) {
    item = commandItem(item);
    const CMyItem* record = recordOf(item);
    if (record == nullptr) {
        return;
    }
    const quint32 itemId = record->GetItemId();
    // A folder with children gets a question that also mentions its contents.
    const QString question =
        m_tree.GetChildCount(item) > 0
            ? kFormat(u"Are you sure you want to delete folder '%s'\r\nand its contents?",
                      record->GetLabel())
            : kFormat(u"Are you sure you want to delete folder '%s'?", record->GetLabel());
    if (messageBox(question, kPopupYesNo) == kAnswerYes) {
        removeAsked(itemId, kDeleteFolder);
    }
}

QTreeWidgetItem* CLeftView::itemAgain(quint32 itemId, int commandId) const {
    QTreeWidgetItem* item = m_tree.FindItemById(itemId);
    // The result is null when the item is gone or the gate now holds the command, so callers stop
    // after events have run.
    return item != nullptr && !m_gate.Holds(commandId) ? item : nullptr;
}

void CLeftView::removeAsked(quint32 itemId, int commandId) {
    if (QTreeWidgetItem* item = itemAgain(itemId, commandId)) {
        m_tree.RemoveItem(item);
        m_tree.SetModified();
    }
}

// ---- refresh, log in and out, new instance ----

void CLeftView::RefreshItem(QTreeWidgetItem* item) {
    item = commandItem(item);
    const CBusyCursor busy;
    const CMyItem* record = recordOf(item);
    // The host's collapse flag is set when the item has no record or has a tree URL.
    m_host.RefreshItemKeepSelection(item, record == nullptr || !record->TreeURL.isEmpty());
}

void CLeftView::LogIn() {
    QTreeWidgetItem* item = commandItem(nullptr);
    const CServerConnection* system = ConnectionOf(recordOf(item));
    if (system == nullptr || system->LoggedIn) {
        return;
    }
    // The server is selected unless it already is with the login panel shown. OK then runs only if
    // the panel is shown.
    if (item != m_tree.GetLastSelection() || !m_host.IsLoginPanelShown()) {
        m_tree.SelectItem(item, false);
    }
    if (m_host.IsLoginPanelShown()) {
        m_host.RunLoginPanelOK();
    }
}

void CLeftView::LogOut(bool again) {
    QTreeWidgetItem* item = commandItem(nullptr);
    const CServerConnection* system = ConnectionOf(recordOf(item));
    // Pending requests are cancelled before the login check, so even a server that is not logged
    // in has them stopped.
    m_tree.CancelRequests();
    if (system == nullptr || !system->LoggedIn) {
        return;
    }
    const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
    kDebugLog(u"Modifiers: %s%s\n", (held & Qt::ControlModifier) != 0 ? u"[CTRL]" : u"",
              (held & Qt::ShiftModifier) != 0 ? u"[SHIFT]" : u"");
    const quint32 itemId = CTreeNode::ItemIdOf(item);
    // An unselected server is selected first. The item and its connection are then read again,
    // since the selection's events may remove it or hold the command.
    if (item != m_tree.GetLastSelection()) {
        m_tree.SelectItem(item, false);
        // Showing the server runs events.
        item = itemAgain(itemId, kLogOut);
    }
    CServerConnection* shown = ConnectionOf(recordOf(item));
    if (shown == nullptr || !shown->LoggedIn) {
        return;
    }
    shown->LogoutSession(&m_tree, item);
    if (again) {
        // The same server is found by id and made the target, so LogIn acts on it even if the
        // selection moved.
        SetTargetItem(m_tree.FindItemById(itemId));
        LogIn();
    }
}

void CLeftView::OpenNewInstance() {
    // Yes saves the World View before the start, No starts the new instance without saving, and
    // Cancel starts nothing.
    if (m_tree.IsModified()) {
        const int answer = messageBox(
            u"You have made changes to your World View.\r\n\r\nDo you wish these changes to "
            u"appear in the new\r\ninstance of Quillet that you are opening?"_qs,
            kPopupYesNoCancel);
        if (answer == kAnswerCancel) {
            return;
        }
        if (answer == kAnswerYes) {
            m_host.SaveWorldView();
        }
    }
    // Preferences are written whatever the answer, and before the program starts.
    m_host.SavePreferences();
    const QString program = m_host.ModulePath();
    // An empty program path and a failed start both show the same error.
    if (program.isEmpty() || !StartDetachedProgram(program, {})) {
        messageBox(QStringLiteral("Could not start new instance of the application!"), kPopupError);
    }
}

// ---- server file objects ----

void CLeftView::OpenObject() {
    m_tree.FetchAndExpand(commandItem(nullptr));
}

// Server file objects have no properties page: the command says so in the
// console's own words.
void CLeftView::ObjectProperties() {
    messageBox(QStringLiteral("Not implemented yet"), kPopupInformation);
}

bool CLeftView::askObjectName(int commandId, bool folder, QString& path, QString& name) {
    // The id is read, the name is asked in a modal dialog, and then the item is found again. False
    // when there is no record, the dialog is cancelled, or the item is gone or held. On success
    // path is the item's FullPath and name is the typed text.
    const CMyItem* record = recordOf(commandItem(nullptr));
    if (record == nullptr) {
        return false;
    }
    const quint32 itemId = record->GetItemId();
    if (!m_host.AskObjectName(folder, name)) {
        return false;
    }
    record = recordOf(itemAgain(itemId, commandId));
    if (record == nullptr) {
        return false;
    }
    path = record->FullPath;
    return true;
}

void CLeftView::CreateFolderObject() {
    QString path;
    QString name;
    if (!askObjectName(kCreateFolderObject, true, path, name)) {
        return;
    }
    QString target;
    // For example, path "/data" and name "logs" give target "/data/logs". A control character in
    // the name shows the error and posts nothing.
    if (!EncodeObjectPath(path + u'/' + name, target)) {
        showNameError();
        return;
    }
    m_host.PostToServices(QStringLiteral("Action=CreateFolder&Target=") + target +
                          QStringLiteral("&Permissions=srwxrwxrwx"));
}

void CLeftView::CreateFileObject() {
    QString path;
    QString name;
    if (!askObjectName(kCreateFileObject, false, path, name)) {
        return;
    }
    // The check is case-sensitive, so "a.TXT" becomes "a.TXT.txt".
    if (!name.endsWith(QStringLiteral(".txt"))) {
        name += QStringLiteral(".txt");
    }
    QString target;
    if (!EncodeObjectPath(path + u'/' + name, target)) {
        showNameError();
        return;
    }
    // Nothing is excluded here, so even a slash would be encoded, and the content's newline
    // becomes "%0A".
    const QString content =
        QString::fromLatin1(QUrl::toPercentEncoding(kNewFileContent.toString()));
    m_host.PostToServices(
        QStringLiteral("Action=CreateFile&Target=") + target +
        QStringLiteral("&Permissions=-rw-rw-r--&Type=text}&Encoding={{??}}&Content=") + content);
}

void CLeftView::DeleteObjects() {
    const CMyItem* record = recordOf(commandItem(nullptr));
    QString object;
    if (record == nullptr) {
        return;
    }
    // The object list is the item's FullPath with a slash appended, placed after a leading bar in
    // the query.
    if (!EncodeObjectPath(record->FullPath + u'/', object)) {
        showNameError();
        return;
    }
    m_host.PostToServices(QStringLiteral("Action=DeleteObjects&ObjectList=|") + object);
}

void CLeftView::CopyObject() {
    QString path;
    QString name;
    if (askObjectName(kCopyObject, true, path, name)) {
        // The item is copied into its own path under the typed name: path "/a" and name "b" copy
        // "/a" to "/a/b".
        postCopyObject(path, path + u'/' + name);
    }
}

void CLeftView::RunActions(const KPROPS& actions, int context) {
    m_host.RunActions(actions, context);
}

QString CLeftView::GridDragType() const {
    return m_host.GridDragType();
}

bool CLeftView::AskToSaveChanges() {
    return m_host.AskToSaveChanges();
}

void CLeftView::DeleteObjects(QTreeWidgetItem* item) {
    // Only server file objects are deleted on the server; a cut folder or
    // server entry stays until the paste or drop moves it.
    const CMyItem* record = recordOf(item);
    if (record != nullptr && record->ItemType == kKindDirectory) {
        // The parameterless DeleteObjects reads the command's item, so this item is made the
        // target first.
        SetTargetItem(item);
        DeleteObjects();
    }
}

void CLeftView::PasteObjects(QTreeWidgetItem* target, const ClipboardHeader& header) {
    const CMyItem* source = recordOf(m_tree.FindItemById(header.itemId));
    const CMyItem* folder = recordOf(target);
    // An empty source path would give no name, so the paste stops.
    if (source == nullptr || folder == nullptr || source->FullPath.isEmpty()) {
        return;
    }
    // The copy keeps the source's name inside the folder pasted onto.
    const QString name = source->FullPath.section(u'/', -1, -1, QString::SectionSkipEmpty);
    // For example, source "/a/b/" gives name "b", and pasting onto "/c" copies it to "/c/b".
    postCopyObject(source->FullPath, folder->FullPath + u'/' + name);
}

void CLeftView::postCopyObject(const QString& sourcePath, const QString& targetPath) {
    QString object;
    QString target;
    // Both paths must encode. If either fails, the error is shown and nothing is posted.
    if (!EncodeObjectPath(sourcePath, object) || !EncodeObjectPath(targetPath, target)) {
        showNameError();
        return;
    }
    m_host.PostToServices(QStringLiteral("Action=CopyObject&Object=") + object +
                          QStringLiteral("&Target=") + target);
}

void CLeftView::showNameError() {
    messageBox(QStringLiteral("Folder name contains not allowed characters."), kPopupError);
}
