#pragma once

// How the logs show an action: the commands that carry a password
// ("login=user/passwd", "newserver=label/http/host/port/user/pass") show it
// masked, wherever they stand in the text (alone, behind "curl:" in a line
// or a page's link, as a component of a tree path or as the action of a
// tab), so that a script run with every trace on leaves no password behind,
// as a login through the login panel leaves none.

#include <QString>

QString LoggableAction(const QString& action);
