// XRecord delivers the server's device events as wire records; each becomes
// one InputEvent.
#include "platform/x11/x11_record.h"

#include <X11/Xproto.h>

#include <chrono>

#include "platform/x11/x11_buttons.h"

namespace mv::x11 {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(2);
constexpr std::uint32_t kMotionLookupMs = 50;

InputEvent pointerEvent(InputKind kind, int x, int y, std::uint32_t time, std::uint32_t window) {
  InputEvent e;
  e.kind = kind;
  e.point = {x, y};
  e.time = time;
  e.window = window;
  return e;
}

}  // namespace

Recorder::Recorder(std::string displayName, KeyInfo keyInfo, Clock clock)
    : displayName_(std::move(displayName)), keyInfo_(std::move(keyInfo)), clock_(std::move(clock)) {}

bool Recorder::start(RecordCallback callback) {
  stop();
  callback_ = std::move(callback);
  if (!openContext()) {
    closeConnections();
    return false;
  }
  clockOffset_ = measureClockOffset();
  char keys[32];
  XQueryKeymap(control_, keys);
  altDown_.reset();
  ctrlDown_.reset();
  for (auto& down : vkDown_) down = false;
  for (unsigned kc = 0; kc < 256; ++kc) {
    if (!(keys[kc / 8] & (1 << (kc % 8)))) continue;
    const KeyFacts facts = keyInfo_(kc);
    altDown_.set(kc, facts.alt);
    ctrlDown_.set(kc, facts.ctrl);
    vkDown_[facts.vk] = true;
  }
  for (auto& count : ownPresses_) count = 0;
  start_ = Start::waiting;
  lastLookupTime_ = 0;
  lastWindow_ = 0;
  thread_ = std::thread([this] {
    XRecordEnableContext(data_, context_, &Recorder::intercept, reinterpret_cast<XPointer>(this));
    delivering_ = false;
    std::lock_guard lock(startMutex_);
    // Enabling returned before any data came: it failed.
    if (start_ == Start::waiting) start_ = Start::failed;
    started_.notify_all();
  });
  bool delivering = false;
  {
    std::unique_lock lock(startMutex_);
    started_.wait_for(lock, kStartTimeout, [this] { return start_ != Start::waiting; });
    delivering = start_ == Start::delivering;
  }
  if (!delivering) stop();
  return delivering;
}

void Recorder::noteOwnPress(unsigned keycode) {
  if (delivering_ && keycode < ownPresses_.size()) ++ownPresses_[keycode];
}

bool Recorder::takeOwnPress(unsigned keycode) {
  if (keycode >= ownPresses_.size()) return false;
  std::uint16_t count = ownPresses_[keycode];
  while (count > 0 && !ownPresses_[keycode].compare_exchange_weak(count, count - 1)) {
  }
  return count > 0;
}

bool Recorder::openContext() {
  control_ = XOpenDisplay(displayName_.c_str());
  data_ = XOpenDisplay(displayName_.c_str());
  int major = 0, minor = 0;
  if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor)) return false;
  XRecordRange* range = XRecordAllocRange();
  if (!range) return false;
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control_, False);
  return context_ != 0;
}

// Server time is read from a PropertyNotify of a scratch window.
std::int32_t Recorder::measureClockOffset() {
  Window w = XCreateWindow(control_, DefaultRootWindow(control_), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           0, nullptr);
  XSelectInput(control_, w, PropertyChangeMask);
  Atom atom = XInternAtom(control_, "_MACROVANE_TIME", False);
  std::uint32_t before = clock_();
  XChangeProperty(control_, w, atom, atom, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(control_, w, PropertyChangeMask, &event);
  std::uint32_t after = clock_();
  XDestroyWindow(control_, w);
  XSync(control_, False);
  std::uint32_t local = before + (after - before) / 2;
  return static_cast<std::int32_t>(local - static_cast<std::uint32_t>(event.xproperty.time));
}

void Recorder::stop() {
  if (thread_.joinable()) {
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    thread_.join();
  }
  closeConnections();
}

void Recorder::closeConnections() {
  if (control_ && context_) XRecordFreeContext(control_, context_);
  context_ = 0;
  if (data_) XCloseDisplay(data_);
  if (control_) XCloseDisplay(control_);
  data_ = control_ = nullptr;
}

void Recorder::intercept(XPointer self, XRecordInterceptData* data) {
  auto* recorder = reinterpret_cast<Recorder*>(self);
  if (data->category == XRecordStartOfData) {
    recorder->delivering_ = true;
    std::lock_guard lock(recorder->startMutex_);
    recorder->start_ = Start::delivering;
    recorder->started_.notify_all();
  } else if (data->category == XRecordFromServer && data->data_len > 0) {
    recorder->handleEvent(data->data);
  }
  XRecordFreeData(data);
}

void Recorder::handleEvent(const unsigned char* wire) {
  const auto* event = reinterpret_cast<const xEvent*>(wire);
  int type = event->u.u.type & 0x7F;
  const auto& kbp = event->u.keyButtonPointer;
  std::uint32_t time = static_cast<std::uint32_t>(kbp.time) + static_cast<std::uint32_t>(clockOffset_);
  switch (type) {
    case KeyPress:
    case KeyRelease:
      handleKey(type, event->u.u.detail, time);
      break;
    case ButtonPress:
    case ButtonRelease:
      if (callback_) handleButton(type, event->u.u.detail, kbp.rootX, kbp.rootY, time);
      break;
    case MotionNotify:
      if (callback_)
        callback_(pointerEvent(InputKind::MouseMove, kbp.rootX, kbp.rootY, time,
                               windowAt(kbp.rootX, kbp.rootY, time, false)));
      break;
    default:
      break;
  }
}

void Recorder::handleKey(int type, unsigned keycode, std::uint32_t time) {
  bool press = type == KeyPress;
  const KeyFacts facts = keyInfo_(keycode);
  if (press) {
    // What a held key is counts from its press, so each event asks the
    // keymap once, not once for every key held with it.
    altDown_.set(keycode, facts.alt);
    ctrlDown_.set(keycode, facts.ctrl);
    if (!takeOwnPress(keycode) && stopKeyHandler_ && (facts.vk == VK_PAUSE || facts.vk == VK_CANCEL))
      stopKeyHandler_();
  }
  const bool alt = altDown_.any(), ctrl = ctrlDown_.any();
  if (!press) {
    altDown_.reset(keycode);
    ctrlDown_.reset(keycode);
  }
  vkDown_[facts.vk].store(press, std::memory_order_relaxed);
  if (!callback_) return;  // watching the stop key only
  InputEvent key;
  key.kind = press ? InputKind::KeyDown : InputKind::KeyUp;
  key.vk = facts.vk;
  key.evdevCode = static_cast<std::uint8_t>(keycode - 8);
  key.extended = facts.extended;
  key.altDown = alt;
  key.ctrlDown = ctrl;
  key.time = time;
  key.window = focusAt(time);
  callback_(key);
}

void Recorder::handleButton(int type, unsigned xButton, int x, int y, std::uint32_t time) {
  bool press = type == ButtonPress;
  focusKnown_ = false;  // a click may have moved the focus
  const std::uint32_t window = windowAt(x, y, time, true);
  const std::optional<MouseButton> button = buttonOfX(xButton);
  // The wheel steps once per press; other buttons are not recorded.
  if (!button && (!press || (xButton != kXWheelUp && xButton != kXWheelDown))) return;
  InputEvent e = pointerEvent(InputKind::Wheel, x, y, time, window);
  if (button) {
    e.kind = press ? InputKind::ButtonDown : InputKind::ButtonUp;
    e.button = *button;
  } else {
    e.wheelSteps = xButton == kXWheelUp ? 1 : -1;
  }
  callback_(e);
}

// Typing sends many keys within one server millisecond: they share one
// look-up, a round trip that would otherwise cost more than the key itself.
std::uint32_t Recorder::focusAt(std::uint32_t time) {
  if (focusKnown_ && time == focusTime_) return focusWindow_;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(control_, &focus, &revert);
  focusKnown_ = true;
  focusTime_ = time;
  focusWindow_ = static_cast<std::uint32_t>(focus);
  return focusWindow_;
}

// The server leaves `child` empty in recorded device events; ask which
// top-level window holds the point. Motion reuses a recent answer.
std::uint32_t Recorder::windowAt(int x, int y, std::uint32_t time, bool fresh) {
  if (!fresh && time - lastLookupTime_ < kMotionLookupMs) return lastWindow_;
  Window root = DefaultRootWindow(control_), child = None;
  int wx, wy;
  XTranslateCoordinates(control_, root, root, x, y, &wx, &wy, &child);
  lastLookupTime_ = time;
  lastWindow_ = static_cast<std::uint32_t>(child);
  return lastWindow_;
}

}  // namespace mv::x11
