#include "platform/linux/desktop_url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace velmora::platform_linux {

QCoro::Task<bool> DesktopUrlOpener::openExternal(QString url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        co_return false;
    co_return QDesktopServices::openUrl(parsed);
}

QCoro::Task<bool> DesktopUrlOpener::openInApp(QString)
{
    co_return false;
}

} // namespace velmora::platform_linux
