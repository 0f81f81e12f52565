// The one QtGui use of the platform layer: handing a file or address to the desktop.
#include "platform/sys/Sistema.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace sys {

bool openWithDesktop(const QString& fileOrUrl)
{
    const QUrl asUrl(fileOrUrl, QUrl::StrictMode);
    const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
    return QDesktopServices::openUrl(isUrl ? asUrl
                                           : QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath()));
}

} // namespace sys
