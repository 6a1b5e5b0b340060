#include "console/display/window_manager.h"

#include <SDL.h>
#include <dlfcn.h>

namespace con {

namespace {

// Xlib's types, for the few calls made here without its headers: a display is opaque, windows
// and atoms are XIDs.
using XDisplay = void;
using XId = unsigned long;
constexpr XId kXaWindow = 33;  // the predefined atom WINDOW

struct Xlib {
  XDisplay* (*open)(const char*);
  int (*close)(XDisplay*);
  XId (*root)(XDisplay*);
  XId (*intern)(XDisplay*, const char*, int);
  int (*property)(XDisplay*, XId, XId, long, long, int, XId, XId*, int*, unsigned long*,
                  unsigned long*, unsigned char**);
  int (*free)(void*);
};

template <typename Fn>
bool find(void* lib, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  return fn != nullptr;
}

// The root window's _NET_SUPPORTING_WM_CHECK names the window manager's own window.
bool names_a_window_manager(const Xlib& x, XDisplay* d) {
  const XId check = x.intern(d, "_NET_SUPPORTING_WM_CHECK", 1);
  if (check == 0) return false;  // never set on this server
  XId type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool got = x.property(d, x.root(d), check, 0, 1, 0, kXaWindow, &type, &format, &items,
                              &after, &data) == 0 &&
                   type == kXaWindow && items == 1;
  if (data != nullptr) x.free(data);
  return got;
}

}  // namespace

bool window_manager_runs() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return true;
  // The Xlib that SDL loaded, on a connection of its own for this one question.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return true;
  Xlib x{};
  bool runs = true;
  if (find(lib, x.open, "XOpenDisplay") && find(lib, x.close, "XCloseDisplay") &&
      find(lib, x.root, "XDefaultRootWindow") && find(lib, x.intern, "XInternAtom") &&
      find(lib, x.property, "XGetWindowProperty") && find(lib, x.free, "XFree")) {
    if (XDisplay* d = x.open(nullptr)) {
      runs = names_a_window_manager(x, d);
      x.close(d);
    }
  }
  dlclose(lib);
  return runs;
}

}  // namespace con
