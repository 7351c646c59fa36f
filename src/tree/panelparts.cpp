#include "tree/panelparts.h"

#include "framework/loggableaction.h"

// A script's "tab:add" may give a tab any action, a login with its
// password included, and the action is the entry's name.
CPanelParts::CPanelParts() : KPROPS(100, 10) {
    SetTraceMask(LoggableAction);
}

int CPanelParts::AddPart(const QString& curl, const QString& label) {
    Add(curl, label.isEmpty() ? QStringLiteral(" ") : label);
    return Count();
}

int CPanelParts::AddGridPart(const QString& url, const QString& label) {
    return url.isEmpty() ? Count() : AddPart(QStringLiteral("grid:") + url, label);
}

int CPanelParts::AddBrowserPart(const QString& url, const QString& label) {
    return url.isEmpty() ? Count() : AddPart(QStringLiteral("browser:") + url, label);
}
