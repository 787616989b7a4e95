/*
 * Reads the time out of an X11 startup id and uses it to ask the window manager, over Qt's xcb
 * connection, to activate a window: the id is set as a property on the window and a
 * _NET_ACTIVE_WINDOW client message goes to the root window.
 */
#include "platform/linux/x11_activation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora::platform_linux {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // only_if_exists is 0, so the server makes the atom if it does not exist yet; XCB_ATOM_NONE
    // stands for a failed request.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t out = reply->atom;
    std::free(reply);
    return out;
}

} // namespace

std::optional<quint32> startupTime(const QString &startupId)
{
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return std::nullopt;
    // Five is the length of "_TIME"; for "launcher_TIME4321" the digits are "4321" and the time
    // 4321.
    const QString digits = startupId.mid(at + 5);
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qulonglong time = digits.toULongLong(&ok);
    // Ten digits can exceed 32 bits: 4294967295 passes, 4294967296 is refused.
    if (!ok || time > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(time);
}

bool activateWithStartupId(QWidget *window, const QString &startupId)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const std::optional<quint32> time = startupTime(startupId);
    if (!x11 || !window || !time || !window->windowHandle())
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const QByteArray text = startupId.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8, quint32(text.size()), text.constData());

    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = *time;
    // No currently active window of this program is named.
    event.data.data32[2] = XCB_WINDOW_NONE;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The redirect and notify masks on the root are how a window manager receives such a client
    // message.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // xcb buffers requests; the flush sends them now rather than at Qt's next flush.
    xcb_flush(connection);
    return true;
}

} // namespace velmora::platform_linux
