#pragma once
// The states of the Caps, Num and Scroll Lock keys for the status bar, where
// the platform tells them (an X11 display); Qt itself does not.

#include <optional>

namespace quarvis::shell {

struct LockKeyStates {
  bool caps = false;
  bool num = false;
  bool scroll = false;
};

// nullopt when the platform does not tell (offscreen, Wayland, no libX11).
std::optional<LockKeyStates> QueryLockKeys();

}  // namespace quarvis::shell
