#include "shell/lock_keys.h"

#include <QGuiApplication>

#include <dlfcn.h>

namespace quarvis::shell {

namespace {

// libX11 is opened at run time: the application builds and runs without its
// headers, and on platforms other than X11 it is never touched.
using Atom = unsigned long;
using InternAtomFn = Atom (*)(Display*, const char*, int);
using GetNamedIndicatorFn = int (*)(Display*, Atom, int*, int*, void*, int*);

struct X11Indicators {
  InternAtomFn intern_atom = nullptr;
  GetNamedIndicatorFn get_named_indicator = nullptr;
  Atom caps = 0, num = 0, scroll = 0;
  bool ready = false;
};

const X11Indicators* Indicators(Display* display) {
  static X11Indicators x = [display] {
    X11Indicators r;
    void* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return r;
    r.intern_atom = reinterpret_cast<InternAtomFn>(::dlsym(lib, "XInternAtom"));
    r.get_named_indicator = reinterpret_cast<GetNamedIndicatorFn>(::dlsym(lib, "XkbGetNamedIndicator"));
    if (!r.intern_atom || !r.get_named_indicator) return r;
    r.caps = r.intern_atom(display, "Caps Lock", 0);
    r.num = r.intern_atom(display, "Num Lock", 0);
    r.scroll = r.intern_atom(display, "Scroll Lock", 0);
    r.ready = true;
    return r;
  }();
  return x.ready ? &x : nullptr;
}

}  // namespace

std::optional<LockKeyStates> QueryLockKeys() {
#if QT_CONFIG(xcb)
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  const X11Indicators* x = Indicators(display);
  if (!x) return std::nullopt;
  auto on = [&](Atom name) {
    int index = 0, state = 0;
    return x->get_named_indicator(display, name, &index, &state, nullptr, nullptr) && state != 0;
  };
  return LockKeyStates{on(x->caps), on(x->num), on(x->scroll)};
#else
  return std::nullopt;
#endif
}

}  // namespace quarvis::shell
