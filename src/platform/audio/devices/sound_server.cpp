/*
 * Talks to the sound server through libpulse in two ways. Queries and moves each open a Session,
 * whose private loop runs only while the calling thread drives it, so their callbacks can write
 * straight into the caller's locals through the user pointer. DeviceWatch keeps a threaded loop
 * and a context for its whole life; its callbacks run on that loop's thread and reach the owner
 * only through an atomic flag.
 */
#include "platform/audio/devices/sound_server.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace quorvel::audio {

namespace {

// Counted anew for the connection and for each operation waited on.
constexpr auto kPatience = std::chrono::milliseconds(1000);

// One short conversation with the server on a loop of our own.
class Session {
 public:
  Session() {
    loop_ = pa_mainloop_new();
    if (!loop_) return;
    ctx_ = pa_context_new(pa_mainloop_get_api(loop_), "Quorvel");
    // Without autospawn, asking for devices does not start a server where none runs. An early
    // return leaves ready_ false, and the destructor frees whatever was made.
    if (!ctx_ || pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      const pa_context_state_t st = pa_context_get_state(ctx_);
      if (st == PA_CONTEXT_READY) {
        ready_ = true;
        return;
      }
      if (!PA_CONTEXT_IS_GOOD(st) || std::chrono::steady_clock::now() > until) return;
      pa_mainloop_iterate(loop_, 0, nullptr);
      // The poll sleeps for at most 20000 microseconds (20 ms), so the deadline is looked at again
      // even when the server stays silent.
      if (pa_mainloop_prepare(loop_, 20000) >= 0 && pa_mainloop_poll(loop_) >= 0)
        pa_mainloop_dispatch(loop_);
    }
  }
  ~Session() {
    // The context goes before the loop, because it works through that loop's API.
    if (ctx_) {
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  bool ready() const { return ready_; }
  pa_context* context() const { return ctx_; }

  // Runs the loop until `op` is done; false when it takes too long.
  bool wait(pa_operation* op) {
    // libpulse returns a null operation when the request could not be issued. Otherwise this
    // method takes over the caller's reference and drops it at the end.
    if (!op) return false;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    bool done = true;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (std::chrono::steady_clock::now() > until || pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
        // After a cancel the callback is no longer called, so a late answer cannot write to locals
        // that are gone.
        pa_operation_cancel(op);
        done = false;
        break;
      }
    }
    pa_operation_unref(op);
    return done;
  }

 private:
  pa_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  bool ready_ = false;
};

NamedDevice named(const char* name, const char* description) {
  // A missing or empty description falls back to the name, so a list entry still has something to
  // read.
  return {name ? name : "", description && *description ? description : (name ? name : "")};
}

bool isOurs(pa_proplist* props) {
  const char* pid = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID);
  // The process id is a text property of the stream; a stream without it does not count as ours.
  return pid && std::strtol(pid, nullptr, 10) == static_cast<long>(::getpid());
}

// Our streams: their indexes and the device index each is on.
struct Ours {
  // Filled in step: devices[i] is where streams[i] plays or records.
  std::vector<uint32_t> streams;
  std::vector<uint32_t> devices;
};

bool listOurs(Session& s, bool playback, Ours* out) {
  if (playback) {
    return s.wait(pa_context_get_sink_input_info_list(
        s.context(),
        [](pa_context*, const pa_sink_input_info* i, int eol, void* u) {
          // A list callback comes once per entry and a last time with eol set and no entry, which
          // is skipped here. The lambda captures nothing, as a C callback must, so the result
          // travels through the user pointer.
          if (eol || !i || !isOurs(i->proplist)) return;
          static_cast<Ours*>(u)->streams.push_back(i->index);
          static_cast<Ours*>(u)->devices.push_back(i->sink);
        },
        out));
  }
  return s.wait(pa_context_get_source_output_info_list(
      s.context(),
      [](pa_context*, const pa_source_output_info* i, int eol, void* u) {
        if (eol || !i || !isOurs(i->proplist)) return;
        static_cast<Ours*>(u)->streams.push_back(i->index);
        static_cast<Ours*>(u)->devices.push_back(i->source);
      },
      out));
}

}  // namespace

std::optional<ServerDevices> serverDevices() {
  Session s;
  if (!s.ready()) return std::nullopt;
  ServerDevices d;
  const bool sinks = s.wait(pa_context_get_sink_info_list(
      s.context(),
      [](pa_context*, const pa_sink_info* i, int eol, void* u) {
        if (!eol && i)
          static_cast<ServerDevices*>(u)->sinks.push_back(named(i->name, i->description));
      },
      &d));
  const bool sources = s.wait(pa_context_get_source_info_list(
      s.context(),
      [](pa_context*, const pa_source_info* i, int eol, void* u) {
        if (!eol && i)
          static_cast<ServerDevices*>(u)->sources.push_back(named(i->name, i->description));
      },
      &d));
  const bool server = s.wait(pa_context_get_server_info(
      s.context(),
      [](pa_context*, const pa_server_info* i, void* u) {
        auto* d = static_cast<ServerDevices*>(u);
        if (!i) return;
        if (i->default_sink_name) d->defaultSink = i->default_sink_name;
        if (i->default_source_name) d->defaultSource = i->default_source_name;
      },
      &d));
  // All three answers are needed; a partial list counts as no server.
  if (!sinks || !sources || !server) return std::nullopt;
  return d;
}

int moveOurStreams(bool playback, const std::string& device) {
  Session s;
  if (!s.ready()) return -1;
  Ours ours;
  if (!listOurs(s, playback, &ours)) return -1;
  int moved = 0;
  for (uint32_t index : ours.streams) {
    // Stays 0 until the server reports success, which keeps an answered but refused move apart
    // from a completed one.
    int ok = 0;
    auto done = [](pa_context*, int success, void* u) { *static_cast<int*>(u) = success; };
    const bool answered = playback ? s.wait(pa_context_move_sink_input_by_name(
                                         s.context(), index, device.c_str(), done, &ok))
                                   : s.wait(pa_context_move_source_output_by_name(
                                         s.context(), index, device.c_str(), done, &ok));
    // The first failure ends the run, and streams moved before it stay moved: if the second of
    // three is refused, the result is -1 with the first on the new device. Having no streams at
    // all gives 0.
    if (!answered || !ok) return -1;
    ++moved;
  }
  return moved;
}

std::string deviceOfOurStreams(bool playback) {
  Session s;
  if (!s.ready()) return {};
  Ours ours;
  // A stream carries only its device's index, so a second query turns that into a name. If that
  // query fails, the name stays empty.
  if (!listOurs(s, playback, &ours) || ours.devices.empty()) return {};
  std::string name;
  if (playback)
    s.wait(pa_context_get_sink_info_by_index(
        s.context(), ours.devices.front(),
        [](pa_context*, const pa_sink_info* i, int eol, void* u) {
          if (!eol && i && i->name) *static_cast<std::string*>(u) = i->name;
        },
        &name));
  else
    s.wait(pa_context_get_source_info_by_index(
        s.context(), ours.devices.front(),
        [](pa_context*, const pa_source_info* i, int eol, void* u) {
          if (!eol && i && i->name) *static_cast<std::string*>(u) = i->name;
        },
        &name));
  return name;
}

DeviceWatch::DeviceWatch() {
  auto* loop = pa_threaded_mainloop_new();
  if (!loop) return;
  auto* ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), "Quorvel device watch");
  if (!ctx) {
    pa_threaded_mainloop_free(loop);
    return;
  }
  // Both callbacks are set before the loop's thread starts, so no state change is missed. The
  // thread keeps the address of changed_, so the object must stay where it was made.
  pa_context_set_subscribe_callback(
      ctx,
      [](pa_context*, pa_subscription_event_type_t t, uint32_t, void* u) {
        // One value packs the kind of object and the kind of event, each under its own mask.
        // Additions and changes arrive too but are passed over; several removals before the next
        // takeChange() merge into one.
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if ((t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE &&
            (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE))
          static_cast<std::atomic<bool>*>(u)->store(true);
      },
      &changed_);
  pa_context_set_state_callback(
      ctx,
      [](pa_context* c, void*) {
        // A subscription can be requested only once the context is ready. Dropping the operation
        // gives up our reference, not the request.
        if (pa_context_get_state(c) == PA_CONTEXT_READY)
          if (pa_operation* op = pa_context_subscribe(
                  c,
                  pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
                  nullptr, nullptr))
            pa_operation_unref(op);
      },
      nullptr);
  // The connection is begun here but not awaited, so running() tells that the thread started, not
  // that a server answered.
  if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(loop) < 0) {
    pa_context_unref(ctx);
    pa_threaded_mainloop_free(loop);
    return;
  }
  // Stored only when everything succeeded, so the destructor finds either both or nothing.
  loop_ = loop;
  context_ = ctx;
}

DeviceWatch::~DeviceWatch() {
  if (!loop_) return;
  auto* loop = static_cast<pa_threaded_mainloop*>(loop_);
  auto* ctx = static_cast<pa_context*>(context_);
  // The lock keeps the loop's thread off the context during the disconnect. It must be released
  // before the stop, which waits for that thread to end; afterwards the context and then the loop
  // can be freed without it.
  pa_threaded_mainloop_lock(loop);
  pa_context_disconnect(ctx);
  pa_threaded_mainloop_unlock(loop);
  pa_threaded_mainloop_stop(loop);
  pa_context_unref(ctx);
  pa_threaded_mainloop_free(loop);
}

}  // namespace quorvel::audio
