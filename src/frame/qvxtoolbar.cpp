/*
 * Builds the standard toolbar and the navigation bar from the frame's command actions. Each action
 * is added with addAction, and its button is then fetched to change its style. On the standard
 * toolbar, the Actions button gets a menu. That menu is empty until it is about to open: the
 * ActionsMenuAboutToShow signal lets a listener fill it.
 */
#include "frame/qvxtoolbar.h"

#include "frame/framecommands.h"
#include "resources/toolbars.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

namespace {

// widgetForAction finds the button only after the action was added to the bar, so callers run this
// after addAction.
void showTextBesideIcon(QToolBar& bar, QAction* action) {
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action))) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

}  // namespace

CQVxToolBar::CQVxToolBar(const QString& title, QWidget* parent) : CBandBar(title, parent) {}

void CQVxToolBar::LoadButtons(CFrameCommands& commands) {
    // A 0 in the resource's button list marks a separator; a command without an action is left out
    // and takes no place.
    for (unsigned commandId : ToolbarButtons(IDR_TOOLBAR_STANDARD)) {
        if (commandId == 0) {
            addSeparator();
            continue;
        }
        QAction* action = commands.Action(commandId);
        if (action == nullptr) {
            continue;
        }
        addAction(action);
        if (commandId != kActionsCommand) {
            continue;
        }
        action->setText(QStringLiteral("Actions"));
        CFrameCommands::KeepResourceText(action, action->text());
        // The menu is made once per LoadButtons call and owned by the bar; its items come from the
        // signal's listener each time it opens.
        m_actionsMenu = new QMenu(this);
        connect(m_actionsMenu, &QMenu::aboutToShow, this,
                [this] { Q_EMIT ActionsMenuAboutToShow(m_actionsMenu); });
        m_actionsButton = qobject_cast<QToolButton*>(widgetForAction(action));
        if (m_actionsButton != nullptr) {
            m_actionsButton->setMenu(m_actionsMenu);
            // InstantPopup opens the menu on a click anywhere on the button, not only on an arrow
            // beside it.
            m_actionsButton->setPopupMode(QToolButton::InstantPopup);
        }
        showTextBesideIcon(*this, action);
    }
}

void CQVxToolBar::ShowActionsMenu() {
    // When the button cannot show the menu, exec pops it up at the pointer instead and blocks
    // until it closes.
    if (m_actionsButton != nullptr && m_actionsButton->isVisible()) {
        m_actionsButton->showMenu();
    } else if (m_actionsMenu != nullptr) {
        m_actionsMenu->exec(QCursor::pos());
    }
}

CQVXNavBar::CQVXNavBar(const QString& title, QWidget* parent) : CBandBar(title, parent) {
    // A busy cursor elsewhere in the window; here Stop stays easy to aim at.
    setCursor(Qt::ArrowCursor);
}

void CQVXNavBar::SetupButtons(CFrameCommands& commands) {
    struct Button {
        unsigned commandId;
        bool showsText;
    };
    constexpr Button kButtons[] = {{32778, false}, {32780, false}, {32782, true}, {32784, true}};
    for (const Button& button : kButtons) {
        // Commands without an action are skipped; the flag puts text beside the icon on the last
        // two buttons only.
        if (QAction* action = commands.Action(button.commandId)) {
            addAction(action);
            if (button.showsText) {
                showTextBesideIcon(*this, action);
            }
        }
    }
}
