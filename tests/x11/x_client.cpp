// The test client's event loop: poll the connection, decode keys through
// an input context (falling back to Latin-1 XLookupString), log buttons.
#include "x_client.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

namespace mv::testing {

namespace {

std::string latin1ToUtf8(const char* text, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

XClient::XClient(const std::string& displayName, XClientOptions options) {
  display_ = XOpenDisplay(displayName.c_str());
  if (!display_) return;
  int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), options.x, options.y,
                                static_cast<unsigned>(options.width), static_cast<unsigned>(options.height),
                                0, BlackPixel(display_, screen), WhitePixel(display_, screen));
  XStoreName(display_, window_, options.title.c_str());
  Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  XChangeProperty(display_, window_, netWmName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(options.title.data()),
                  static_cast<int>(options.title.size()));
  XClassHint hint{const_cast<char*>(options.instance.c_str()),
                  const_cast<char*>(options.windowClass.c_str())};
  XSetClassHint(display_, window_, &hint);
  XSizeHints size{};
  size.flags = USPosition | PPosition;
  size.x = options.x;
  size.y = options.y;
  XSetWMNormalHints(display_, window_, &size);
  XSelectInput(display_, window_,
               KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask |
                   FocusChangeMask);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  XSetLocaleModifiers("@im=none");
  im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
  if (im_)
    ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window_,
                    XNFocusWindow, window_, nullptr);
  XMapWindow(display_, window_);
  XSync(display_, False);
  thread_ = std::thread([this] { run(); });
}

XClient::~XClient() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (!display_) return;
  if (ic_) XDestroyIC(ic_);
  if (im_) XCloseIM(im_);
  if (gc_) XFreeGC(display_, gc_);
  XCloseDisplay(display_);
}

void XClient::run() {
  pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
  while (!stop_) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (XFilterEvent(&event, None)) continue;
      handle(event);
    }
    poll(&pfd, 1, 10);
  }
}

void XClient::handle(XEvent& event) {
  std::lock_guard lock(mutex_);
  switch (event.type) {
    case KeyPress: {
      char buffer[64];
      KeySym sym = NoSymbol;
      int n;
      if (ic_) {
        Status status;
        n = Xutf8LookupString(ic_, &event.xkey, buffer, sizeof buffer, &sym, &status);
        if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
      } else {
        n = XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
        text_ += latin1ToUtf8(buffer, n);
      }
      keycodes_.push_back(event.xkey.keycode);
      keysyms_.push_back(sym);
      lastKey_ = std::chrono::steady_clock::now();
      if (keycodes_.size() == 1) firstKey_ = lastKey_;
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      buttons_.push_back({event.xbutton.button, event.type == ButtonPress, event.xbutton.x_root,
                          event.xbutton.y_root, event.xbutton.time});
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    case MapNotify:
      mapped_ = true;
      break;
    case FocusIn:
      focused_ = true;
      break;
    case FocusOut:
      focused_ = false;
      break;
    case Expose:
      if (event.xexpose.count == 0) paintAll();
      break;
    default:
      break;
  }
  changed_.notify_all();
}

void XClient::paintAll() {
  for (const Fill& f : fills_) {
    XSetForeground(display_, gc_, f.pixel);
    XFillRectangle(display_, window_, gc_, f.x, f.y, static_cast<unsigned>(f.w), static_cast<unsigned>(f.h));
  }
  XSync(display_, False);
}

bool XClient::waitMapped(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mapped_; });
}

bool XClient::waitForFocus(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return focused_; });
}

void XClient::fill(int x, int y, int width, int height, unsigned long pixel) {
  std::lock_guard lock(mutex_);
  fills_.push_back({x, y, width, height, pixel});
  paintAll();
}

std::string XClient::text() {
  std::lock_guard lock(mutex_);
  return text_;
}

std::string XClient::waitForText(std::size_t bytes, int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return text_.size() >= bytes; });
  return text_;
}

std::vector<ReceivedButton> XClient::waitForButtons(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return buttons_.size() >= count; });
  return buttons_;
}

std::vector<unsigned> XClient::keycodesPressed() {
  std::lock_guard lock(mutex_);
  return keycodes_;
}

std::vector<KeySym> XClient::waitForKeysyms(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return keysyms_.size() >= count; });
  return keysyms_;
}

std::chrono::steady_clock::time_point XClient::firstKeyTime() {
  std::lock_guard lock(mutex_);
  return firstKey_;
}

std::chrono::steady_clock::time_point XClient::lastKeyTime() {
  std::lock_guard lock(mutex_);
  return lastKey_;
}

void XClient::clear() {
  std::lock_guard lock(mutex_);
  text_.clear();
  buttons_.clear();
  keycodes_.clear();
  keysyms_.clear();
}

}  // namespace mv::testing
