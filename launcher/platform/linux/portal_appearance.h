#pragma once

#include "platform/platform.h"

#include "platform/linux/lazy_bus.h"

#include <QDBusConnection>
#include <QVariant>

#include <memory>

namespace velmora::platform_linux {

class DbusSignalRelay;

// The light or dark preference from the desktop portal's setting
// org.freedesktop.appearance color-scheme (1 prefers dark, 2 prefers light,
// 0 no preference). The value is read once, without blocking, at the first
// prefersDark() or follow(), whichever comes first (not when the object is
// made, so that the bus is connected only then), and then follows the
// portal's SettingChanged signal; the listener hears every change of the
// answer, the first read included. Without a portal (or without the setting)
// the answer stays absent.
class PortalAppearance final : public platform::Appearance {
public:
    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char *kNamespace = "org.freedesktop.appearance";
    static constexpr const char *kKey = "color-scheme";

    explicit PortalAppearance(LazyBus bus = LazyBus::session());
    ~PortalAppearance() override;

    // Absent until the first read has been answered.
    std::optional<bool> prefersDark() override;
    // Starts the read and the following of changes, once.
    void follow();
    void setListener(std::function<void()> onChange) override;

    // The answer for one color-scheme value as the portal sends it (possibly
    // wrapped in variants); absent for "no preference" and unknown values.
    static std::optional<bool> darkFromValue(const QVariant &value);

private:
    void settingChanged(const QDBusMessage &message);
    void take(std::optional<bool> dark);

    LazyBus _bus;
    std::unique_ptr<DbusSignalRelay> _changes;
    std::optional<bool> _dark;
    bool _changedSinceRead = false;
    bool _following = false;
    std::function<void()> _onChange;
};

} // namespace velmora::platform_linux
