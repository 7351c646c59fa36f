#include "resources/notices.h"

#include "resources/shippedfiles.h"

QString ThirdPartyNoticesText() {
    // Plain text; the window shows it in a read-only edit box as it stands.
    return QString::fromUtf8(ShippedFile(QStringLiteral("NOTICE")));
}
