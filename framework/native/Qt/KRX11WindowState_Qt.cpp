/*
 * Adds the two skip states to a window's _NET_WM_STATE property over Qt's own XCB connection. The
 * atoms are looked up, the present states read, the missing ones appended and the whole list
 * written back, so that states already set survive the replacement.
 */
#include "framework/native/Qt/KRX11WindowState.h"

#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    // The 0 lets the server create an atom that does not exist yet, so XCB_ATOM_NONE stands for a
    // failed request.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::vector<xcb_atom_t> readStates(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> states;
    // Asks for up to 1024 units of 32 bits, that is 1024 atoms, and leaves the property in place.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes give three states.
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    // XCB replies belong to the caller; freeing a null one does nothing.
    std::free(reply);
    return states;
}

bool contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    for (xcb_atom_t held : atoms) {
        if (held == atom) {
            return true;
        }
    }
    return false;
}

}  // namespace

void KRX11WindowState::skipTaskbarAndPager(QWidget& window) {
    // internalWinId, not winId: asking for winId would make the window's
    // Qt siblings (a main window's menu bar) native windows of their own.
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!QX11Info::isPlatformX11() || id == XCB_WINDOW_NONE) {
        return;
    }
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_atom_t property = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t taskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = internAtom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (property == XCB_ATOM_NONE || taskbar == XCB_ATOM_NONE || pager == XCB_ATOM_NONE) {
        return;
    }
    std::vector<xcb_atom_t> states = readStates(connection, id, property);
    if (contains(states, taskbar) && contains(states, pager)) {
        return;
    }
    for (xcb_atom_t atom : {taskbar, pager}) {
        if (!contains(states, atom)) {
            states.push_back(atom);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    // Requests wait in XCB's buffer; without the flush the change could stay there until something
    // else sends it.
    xcb_flush(connection);
}
