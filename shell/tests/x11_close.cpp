// Asks a top-level window to close the way a window manager does: a
// WM_DELETE_WINDOW client message. Usage: qimo_x11_close <exact window title>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Searches the window tree depth first from the root for an exactly matching title, then sends the
// first match the close message. Exit code 0 means the request was sent, not that the window
// closed; 1 means no match, 2 wrong arguments, 3 no display.
std::string title_of(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  std::string title;
  // The length 1024 counts 32-bit units, so at most 4096 bytes are read; a longer title is cut and
  // cannot match.
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

Window find(Display* display, Window parent, const std::string& title) {
  Window root, owner, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &owner, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    // A child's whole subtree is searched before its next sibling, since window managers often
    // reparent application windows into frames below the root.
    if (title_of(display, children[i]) == title)
      found = children[i];
    else
      found = find(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  const Window window = find(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the X server delivers the event to the client that created the
  // window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
