/*
 * Takes stored World View addresses apart. The part before the first "|" is the address, which
 * counts as local when it is a local path or a "file:" URL in any letter case. LocalPathOf turns
 * such a URL into a path through QUrl.
 */
#include "settings/worldviewaddress.h"

#include "platform/paths.h"

#include <QUrl>

QString WorldViewAddressOf(const QString& stored) {
    // "a|b" gives "a"; text without "|" comes back whole.
    return stored.section(u'|', 0, 0);
}

bool IsLocalAddress(const QString& address) {
    return !address.isEmpty() &&
           (IsLocalPath(address) || address.startsWith(u"file:", Qt::CaseInsensitive));
}

QString LocalPathOf(const QString& address) {
    return address.startsWith(u"file:", Qt::CaseInsensitive) ? QUrl(address).toLocalFile()
                                                             : address;
}

bool IsReadOnceAddress(const QString& stored) {
    const QString address = WorldViewAddressOf(stored);
    return IsLocalAddress(address) && IsReadOnce(LocalPathOf(address));
}
