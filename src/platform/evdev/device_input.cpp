// One device reader for the recording and the two keys, started when the
// first of them is wanted and stopped when the last is not.
#include "platform/evdev/device_input.h"

#include <cstdlib>

namespace mv::evdev {

std::string InputDevices::defaultDirectory() {
  const char* dir = std::getenv("MACROVANE_INPUT_DIR");
  return dir && *dir ? dir : "/dev/input";
}

DeviceInput::DeviceInput(Layout layout, Cursor cursor)
    : layout_(std::move(layout)), cursor_(std::move(cursor)) {}

DeviceInput::~DeviceInput() { stopAll(); }

void DeviceInput::stopAll() {
  std::lock_guard lock(readerMutex_);
  {
    std::lock_guard handlers(handlersMutex_);
    recording_ = nullptr;
    stopKey_ = nullptr;
    captureKey_ = nullptr;
    movesKept_ = false;
  }
  stopReadingIfUnwanted();
}

void DeviceInput::use(InputDevices devices) {
  std::lock_guard lock(readerMutex_);
  if (reader_) return;
  devices_ = std::move(devices);
  readable_.reset();
}

bool DeviceInput::readable() {
  std::lock_guard lock(readerMutex_);
  if (reader_) return true;
  if (!readable_) readable_ = probeInputDevices(devices_.directory, devices_.open) == DeviceAccess::Readable;
  return *readable_;
}

// The cursor is read only while a recording keeps what it reads: a read
// costs the compositor a round trip, and the keys alone need none.
std::optional<Point> DeviceInput::cursorForMoves() {
  if (!movesKept_.load() || !cursor_) return std::nullopt;
  return cursor_();
}

// Under readerMutex_, as everything that starts or stops the reader.
Refusal DeviceInput::ensureReading() {
  if (reader_) return {};
  DeviceReader::Options options;
  options.directory = devices_.directory;
  options.open = devices_.open;
  options.decoding.layout = layout_;
  options.decoding.cursor = [this] { return cursorForMoves(); };
  options.decoding.moveIntervalMs = kMoveIntervalMs;
  auto reader =
      std::make_unique<DeviceReader>(std::move(options), [this](const InputEvent& event) { handle(event); });
  const std::optional<DeviceAccess> access = reader->start();
  readable_ = access == DeviceAccess::Readable;
  if (!access) return Unsupported{"the input devices cannot be read: no thread could be started"};
  if (*access != DeviceAccess::Readable) {
    reader->stop();
    return *access == DeviceAccess::Denied ? inputAccessDenied() : noInputDevices();
  }
  reader_ = std::move(reader);
  reading_ = true;
  return {};
}

// Under readerMutex_. The reader thread may be waiting for the handlers'
// lock, so that is not held while it is joined.
void DeviceInput::stopReadingIfUnwanted() {
  {
    std::lock_guard lock(handlersMutex_);
    if (recording_ || stopKey_ || captureKey_) return;
  }
  if (!reader_) return;
  reading_ = false;
  reader_->stop();
  reader_.reset();
  for (auto& down : vkDown_) down.store(false, std::memory_order_relaxed);
}

Refusal DeviceInput::watch(std::function<void()> DeviceInput::*slot, std::function<void()> handler) {
  std::lock_guard lock(readerMutex_);
  const bool wanted = static_cast<bool>(handler);
  if (wanted) {
    if (Refusal refused = ensureReading()) return refused;
  }
  {
    std::lock_guard handlers(handlersMutex_);
    this->*slot = std::move(handler);
  }
  if (!wanted) stopReadingIfUnwanted();
  return {};
}

Refusal DeviceInput::startRecording(RecordCallback callback) {
  std::lock_guard lock(readerMutex_);
  if (Refusal refused = ensureReading()) return refused;
  {
    std::lock_guard handlers(handlersMutex_);
    recording_ = std::move(callback);
  }
  stopReadingIfUnwanted();
  return {};
}

void DeviceInput::stopRecording() {
  std::lock_guard lock(readerMutex_);
  {
    std::lock_guard handlers(handlersMutex_);
    recording_ = nullptr;
    movesKept_ = false;
  }
  stopReadingIfUnwanted();
}

Refusal DeviceInput::watchStopKey(std::function<void()> handler) {
  return watch(&DeviceInput::stopKey_, std::move(handler));
}

Refusal DeviceInput::watchCaptureKey(std::function<void()> handler) {
  return watch(&DeviceInput::captureKey_, std::move(handler));
}

// The key's state counts before the recording sees it, as the recording
// asks whether Pause is held.
void DeviceInput::handle(const InputEvent& event) {
  const bool key = event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp;
  if (key) vkDown_[event.vk].store(event.kind == InputKind::KeyDown, std::memory_order_relaxed);
  std::lock_guard lock(handlersMutex_);
  if (event.kind == InputKind::KeyDown) {
    if ((event.vk == VK_PAUSE || event.vk == VK_CANCEL) && stopKey_) stopKey_();
    if (event.vk == VK_INSERT && captureKey_) captureKey_();
  }
  if (recording_) recording_(event);
}

}  // namespace mv::evdev
