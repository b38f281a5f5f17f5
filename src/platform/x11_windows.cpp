#include "platform/x11_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// An atom; onlyIfExists: NONE when no client has made it yet (a property of that name cannot exist).
xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists = true) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property's bytes, or nothing when the window has none of that type.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return std::string();
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr));
  if (!r || r->type == XCB_ATOM_NONE) return std::string();
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

std::vector<xcb_window_t> Windows(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clientList, bool* fromManager) {
  std::string list = Property(c, root, clientList, XCB_ATOM_WINDOW);
  std::vector<xcb_window_t> out(list.size() / sizeof(xcb_window_t));
  if (!out.empty()) {
    std::memcpy(out.data(), list.data(), out.size() * sizeof(xcb_window_t));
    *fromManager = true;
    return out;
  }
  *fromManager = false;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (!tree) return out;
  xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back(children[i]);
  }
  return out;
}

}  // namespace

bool ActivateWindowTitled(const std::string& title) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const xcb_atom_t netName = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
  bool managed = false;
  xcb_window_t found = XCB_WINDOW_NONE;
  for (xcb_window_t w : Windows(c, root, Atom(c, "_NET_CLIENT_LIST"), &managed)) {
    std::string name = Property(c, w, netName, utf8);
    if (name.empty()) name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (name == title) {
      found = w;
      break;
    }
  }
  if (found != XCB_WINDOW_NONE) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = found;
    m.type = Atom(c, "_NET_ACTIVE_WINDOW", false);
    m.data.data32[0] = 1;  // the request comes from an application
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    if (!managed) {
      // Nobody answers the request: raise the window and give it the keyboard ourselves.
      const uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c, found, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, found, XCB_CURRENT_TIME);
    }
    // A round trip before hanging up: a server that sees the connection close may drop the
    // requests it has not read yet, and the request would never arrive.
    Reply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  xcb_disconnect(c);
  return found != XCB_WINDOW_NONE;
}

}  // namespace platform
