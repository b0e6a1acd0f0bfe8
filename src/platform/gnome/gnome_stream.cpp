// PipeWire's side of the screen cast: a video stream on a pw_thread_loop of
// its own; each buffer's picture is converted into a frame of its own and
// then made the latest, its cursor metadata the latest position.
#include "platform/gnome/gnome_stream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace mv::gnome {

namespace {

constexpr auto kFirstFrameWait = std::chrono::seconds(5);
// Where the stream names no highest frame rate: a 60 Hz monitor's.
constexpr Clock::duration kDefaultRecordInterval = std::chrono::microseconds(16667);
// A stream slower than this is taken to be this fast: a read waits at most
// this long for a record to be allowed.
constexpr Clock::duration kLongestRecordInterval = std::chrono::milliseconds(50);

// Room for a cursor's metadata with a bitmap of up to `side` square.
constexpr int cursorMetaSize(int side) {
  return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + side * side * 4;
}

// One pixel of the stream's memory as 0x00BBGGRR.
COLORREF toColour(std::uint32_t word, bool bgr) {
  return bgr ? ((word >> 16) & 0xFF) | (word & 0xFF00) | ((word & 0xFF) << 16) : word & 0xFFFFFF;
}

// A frame that no one holds any more waits here for the next picture, so
// that a picture costs no allocation. Frames give themselves back when
// their last holder lets go, under the pool's lock: the next writer sees
// every read of them done.
struct FramePool {
  std::mutex mutex;
  std::unique_ptr<Frame> spare;
};

std::shared_ptr<Frame> takeFrame(const std::shared_ptr<FramePool>& pool) {
  std::unique_ptr<Frame> frame;
  {
    std::lock_guard lock(pool->mutex);
    frame = std::move(pool->spare);
  }
  if (!frame) frame = std::make_unique<Frame>();
  return std::shared_ptr<Frame>(frame.release(), [pool](Frame* done) {
    std::unique_ptr<Frame> owned(done);
    std::lock_guard lock(pool->mutex);
    if (!pool->spare) pool->spare = std::move(owned);
  });
}

}  // namespace

struct ScreenStream::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  spa_video_info_raw format{};  // PipeWire's thread only
  const std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();

  std::mutex mutex;
  std::condition_variable reported;
  // The least time between two records: the stream's highest frame rate.
  Clock::duration recordInterval = kDefaultRecordInterval;
  std::shared_ptr<const Frame> latest;
  Clock::time_point lastReport;
  std::optional<Point> cursor;
  Clock::time_point cursorReported;
  std::string error;

  void onFormat(const spa_pod* param);
  void onBuffer(spa_buffer* buffer);
  std::shared_ptr<Frame> convert(const spa_data& data);
};

namespace {

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* impl = static_cast<ScreenStream::Impl*>(data);
  if (state != PW_STREAM_STATE_ERROR) return;
  std::lock_guard lock(impl->mutex);
  impl->error = error ? error : "the stream failed";
  impl->reported.notify_all();
}

void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  if (param && id == SPA_PARAM_Format) static_cast<ScreenStream::Impl*>(data)->onFormat(param);
}

void onProcess(void* data) {
  auto* impl = static_cast<ScreenStream::Impl*>(data);
  while (pw_buffer* buffer = pw_stream_dequeue_buffer(impl->stream)) {
    impl->onBuffer(buffer->buffer);
    pw_stream_queue_buffer(impl->stream, buffer);
  }
}

pw_stream_events streamEvents() {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = onStateChanged;
  events.param_changed = onParamChanged;
  events.process = onProcess;
  return events;
}
const pw_stream_events kStreamEvents = streamEvents();

}  // namespace

// Buffers in memory we can map, and room for the cursor's metadata.
void ScreenStream::Impl::onFormat(const spa_pod* param) {
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  format = info;
  {
    std::lock_guard lock(mutex);
    recordInterval =
        info.max_framerate.num > 0 && info.max_framerate.denom > 0
            ? std::min<Clock::duration>(
                  std::chrono::microseconds(1'000'000LL * info.max_framerate.denom / info.max_framerate.num),
                  kLongestRecordInterval)
            : kDefaultRecordInterval;
  }
  std::uint8_t storage[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
  const spa_pod* params[2];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
      SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64), cursorMetaSize(1), cursorMetaSize(384))));
  pw_stream_update_params(stream, params, 2);
}

// Every buffer is a report: a picture, a cursor move, or both. The picture
// is converted before the lock is taken: a read waits only for the swap.
void ScreenStream::Impl::onBuffer(spa_buffer* buffer) {
  auto* meta = static_cast<spa_meta_cursor*>(
      spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  const spa_data* data = buffer->n_datas > 0 ? &buffer->datas[0] : nullptr;
  const bool picture = data && data->data && data->chunk && data->chunk->size > 0 &&
                       !(data->chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
  std::shared_ptr<Frame> converted = picture ? convert(*data) : nullptr;
  std::shared_ptr<const Frame> frame;
  {
    std::lock_guard lock(mutex);
    // A picture's report and its arrival are one instant: a later report
    // is the cursor's alone.
    const Clock::time_point now = Clock::now();
    if (converted) converted->arrived = now;
    frame = std::move(converted);
    // Mutter 43 sends a stale position with some pictures (where the
    // pointer was before our last motion): only reports of the cursor alone
    // count.
    if (meta && spa_meta_cursor_is_valid(meta) && !picture) {
      cursor = Point{meta->position.x, meta->position.y};
      cursorReported = now;
    }
    // The previous picture is let go of after the lock, with `frame`.
    if (frame) latest.swap(frame);
    lastReport = now;
  }
  reported.notify_all();
}

// Null when the buffer is in no format we read.
std::shared_ptr<Frame> ScreenStream::Impl::convert(const spa_data& data) {
  const int width = static_cast<int>(format.size.width), height = static_cast<int>(format.size.height);
  const bool bgr = format.format == SPA_VIDEO_FORMAT_BGRx || format.format == SPA_VIDEO_FORMAT_BGRA;
  const bool rgb = format.format == SPA_VIDEO_FORMAT_RGBx || format.format == SPA_VIDEO_FORMAT_RGBA;
  const std::int32_t stride = data.chunk->stride > 0 ? data.chunk->stride : width * 4;
  if ((!bgr && !rgb) || width <= 0 || height <= 0 ||
      std::uint64_t{data.chunk->offset} + std::uint64_t(stride) * std::uint64_t(height) > data.maxsize)
    return nullptr;
  std::shared_ptr<Frame> frame = takeFrame(pool);
  frame->width = width, frame->height = height;
  frame->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto* bytes = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
  COLORREF* out = frame->pixels.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t word;
      std::memcpy(&word, row + 4 * x, 4);
      *out++ = toColour(word, bgr);
    }
  }
  return frame;
}

ScreenStream::ScreenStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<ScreenStream> ScreenStream::open(int pipewireFd, std::uint32_t node, std::string& whyNot) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
  auto impl = std::make_unique<Impl>();
  Impl& s = *impl;
  std::unique_ptr<ScreenStream> stream(new ScreenStream(std::move(impl)));
  s.loop = pw_thread_loop_new("mv-screen", nullptr);
  if (!s.loop) return whyNot = "cannot start a PipeWire loop", nullptr;
  s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  if (!s.context || pw_thread_loop_start(s.loop) < 0) return whyNot = "cannot start a PipeWire loop", nullptr;
  pw_thread_loop_lock(s.loop);
  s.core = pipewireFd >= 0 ? pw_context_connect_fd(s.context, pipewireFd, nullptr, 0)
                           : pw_context_connect(s.context, nullptr, 0);
  if (s.core) {
    s.stream = pw_stream_new(s.core, "macrovane",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  }
  if (s.stream) {
    pw_stream_add_listener(s.stream, &s.listener, &kStreamEvents, &s);
    std::uint8_t storage[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    spa_rectangle size{1280, 720}, smallest{1, 1}, largest{16384, 16384};
    spa_fraction rate{0, 1}, slowest{0, 1}, fastest{1000, 1};
    const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)));
    if (pw_stream_connect(
            s.stream, PW_DIRECTION_INPUT, node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), &format,
            1) < 0)
      s.error = "cannot connect to the screen cast's PipeWire node";
  }
  pw_thread_loop_unlock(s.loop);
  if (!s.core) return whyNot = "cannot reach PipeWire", nullptr;
  if (!s.stream) return whyNot = "cannot make a PipeWire stream", nullptr;
  std::unique_lock lock(s.mutex);
  s.reported.wait_for(lock, kFirstFrameWait, [&] { return s.latest || !s.error.empty(); });
  if (!s.latest) {
    whyNot = "the screen cast sent no picture" + (s.error.empty() ? std::string() : ": " + s.error);
    return nullptr;
  }
  return stream;
}

ScreenStream::~ScreenStream() {
  Impl& s = *impl_;
  if (s.loop) {
    pw_thread_loop_lock(s.loop);
    if (s.stream) pw_stream_destroy(s.stream);
    if (s.core) pw_core_disconnect(s.core);
    pw_thread_loop_unlock(s.loop);
    pw_thread_loop_stop(s.loop);
  }
  if (s.context) pw_context_destroy(s.context);
  if (s.loop) pw_thread_loop_destroy(s.loop);
}

Clock::time_point ScreenStream::nextRecordAllowed() {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastReport + impl_->recordInterval;
}

std::shared_ptr<const Frame> ScreenStream::pictureAfter(Clock::time_point after,
                                                        std::chrono::milliseconds wait) {
  Impl& s = *impl_;
  std::unique_lock lock(s.mutex);
  s.reported.wait_for(lock, wait, [&] { return s.latest->arrived > after || !s.error.empty(); });
  return s.latest;
}

std::optional<Point> ScreenStream::cursor(Clock::time_point after) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->cursorReported <= after) return std::nullopt;
  return impl_->cursor;
}

}  // namespace mv::gnome
