/*
 * Gives a top-level window a colormap through raw xcb requests on Qt's own connection. The
 * colormap and its visual are kept in static variables, so later windows of the same visual share
 * it.
 */
#include "shell/x11_colormap.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace qv {

void giveOwnColormap(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.isWindow())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes)
        return;
    // One colormap for every window given one (it stays with the connection; a freed
    // colormap would leave the windows without any).
    static xcb_colormap_t own = 0;
    static xcb_visualid_t ownVisual = 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A colormap fits only windows of its own visual, so another visual gets a new one; the former
    // is not freed, as earlier windows may still use it.
    if (screen && (own == 0 || ownVisual != attributes->visual)) {
        own = xcb_generate_id(c);
        ownVisual = attributes->visual;
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, own, screen->root, ownVisual);
    }
    if (own != 0) {
        const uint32_t values[] = { own };
        xcb_change_window_attributes(c, id, XCB_CW_COLORMAP, values);
        // xcb queues requests; the flush sends them now.
        xcb_flush(c);
    }
    std::free(attributes);
}

} // namespace qv
