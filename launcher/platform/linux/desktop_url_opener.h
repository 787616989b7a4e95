#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace velmora::platform_linux {

// Links go to the desktop's handler through xdg-open, run here so that its
// exit status says whether anything opened: a desktop without a browser, or
// without xdg-open, answers false. Nothing blocks the UI thread. There is no
// in-app browser view on Linux: openInApp answers false and the app's helper
// falls back to the browser.
class DesktopUrlOpener final : public platform::UrlOpener {
public:
    // `program` is run with the link as its one argument; empty: xdg-open
    // as found on the PATH at each call. Its exit within `answerLimit` is the
    // answer (xdg-open may try several browsers in turn before it gives up,
    // seconds on a busy machine); one still running then is taken as opened
    // (a browser started in the foreground keeps xdg-open waiting until it
    // is closed).
    explicit DesktopUrlOpener(QString program = {},
                              std::chrono::milliseconds answerLimit = std::chrono::milliseconds(8000));
    // Handlers still running are ended (what they started stays).
    ~DesktopUrlOpener() override;
    DesktopUrlOpener(const DesktopUrlOpener &) = delete;
    DesktopUrlOpener &operator=(const DesktopUrlOpener &) = delete;

    QCoro::Task<bool> openExternal(QString url) override;
    QCoro::Task<bool> openInApp(QString url) override;

private:
    QString _program;
    std::chrono::milliseconds _answerLimit;
    std::unique_ptr<QObject> _running; // parent of the handlers' processes
};

} // namespace velmora::platform_linux
