#pragma once

// A World View's address as the settings keep it (the current one, "ZWV",
// and the recent ones, "ZWV:" followed by the address): a local path, a
// "file:" URL or a server's URL. Anything from the first "|" of a stored
// address on is ignored where the address is used.

#include <QString>

// The stored address without anything from its first "|" on.
QString WorldViewAddressOf(const QString& stored);

// Whether the address names a file of this computer: a local path or a
// "file:" URL.
bool IsLocalAddress(const QString& address);

// The path of the file a local address names.
QString LocalPathOf(const QString& address);

// Whether the World View at the stored address can be read only once (a
// pipe, a socket, a device): once read it is gone, and a later read would
// wait for ever on a writer that is no more.
bool IsReadOnceAddress(const QString& stored);
