// The virtual keyboard: keys, modifiers and NumLock as the compositor's
// seat state wants them, the keymap uploaded again when a spare keycode is
// bound, and the batching that keeps a busy client's socket from filling.
#include "platform/wlroots/wlroots_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/input_desktop.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace mv::wlroots {

namespace {

// A key request and the modifiers after it take at most 48 bytes.
constexpr std::size_t kKeyBytes = 48;

}  // namespace

VirtualKeyboard::VirtualKeyboard(Connection& c, std::mutex& mutex, std::shared_ptr<XkbLayout> layout)
    : c_(c),
      mutex_(mutex),
      layout_(std::move(layout)),
      state_(xkb_state_new(layout_->xkb())),
      batches_(c, mutex) {
  std::lock_guard lock(mutex_);
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c_.keyboardManager, c_.seat);
  uploadKeymap();
}

VirtualKeyboard::~VirtualKeyboard() {
  std::lock_guard lock(mutex_);
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  batches_.flush();
  xkb_state_unref(state_);
}

// The compositor starts the keymap with a fresh state: the modifiers we
// hold or lock are sent again after it.
void VirtualKeyboard::uploadKeymap() {
  const std::string text = layout_->extendedText(bindings_);
  int fd = memfd_create("macrovane-keymap", MFD_CLOEXEC);
  if (fd < 0) return;
  const std::size_t size = text.size() + 1;
  if (write(fd, text.c_str(), size) == static_cast<ssize_t>(size))
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  close(fd);
  sendModifiers(true);
}

void VirtualKeyboard::sendModifiers(bool force) {
  const std::array<std::uint32_t, 4> mods = {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                             xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                             xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                             xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
  if (!force && modsSent_ && mods == sentMods_) return;
  zwp_virtual_keyboard_v1_modifiers(keyboard_, mods[0], mods[1], mods[2], mods[3]);
  sentMods_ = mods;
  modsSent_ = true;
}

void VirtualKeyboard::sendKey(unsigned keycode, bool press) {
  std::lock_guard lock(mutex_);
  zwp_virtual_keyboard_v1_key(keyboard_, steadyMs(), keycode - 8,
                              press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(state_, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
  sendModifiers();
  if (bindings_.count(keycode)) lastUse_[keycode] = steadyMs();
  batches_.queued(kKeyBytes);
}

bool VirtualKeyboard::numLockOn() {
  std::lock_guard lock(mutex_);
  const xkb_mod_mask_t mask = layout_->numLockMask();
  return mask && (xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED) & mask) == mask;
}

void VirtualKeyboard::lockNumLock(bool on) {
  std::lock_guard lock(mutex_);
  const xkb_mod_mask_t mask = layout_->numLockMask();
  const xkb_mod_mask_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
  xkb_state_update_mask(state_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                        on ? locked | mask : locked & ~mask, 0, 0,
                        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LOCKED));
  sendModifiers();
}

// The spare keycode bound to `sym`, binding a free one or the one idle
// longest (never a held one) when none is. Events reach a client in the
// order we send them, so a keycode can be bound anew at once.
unsigned VirtualKeyboard::spareKeycode(Keysym sym, const std::bitset<256>& held) {
  std::lock_guard lock(mutex_);
  for (auto [kc, bound] : bindings_)
    if (bound == sym) return lastUse_[kc] = steadyMs(), kc;
  unsigned chosen = 0;
  for (unsigned kc : layout_->spareKeycodes()) {
    if (held.test(kc)) continue;
    if (!bindings_.count(kc)) {
      chosen = kc;
      break;
    }
    if (!chosen || lastUse_[kc] < lastUse_[chosen]) chosen = kc;
  }
  if (!chosen) return 0;
  bindings_[chosen] = sym;
  lastUse_[chosen] = steadyMs();
  uploadKeymap();
  return chosen;
}

}  // namespace mv::wlroots
