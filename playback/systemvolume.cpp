/*
 * Reads and sets the system volume and mute, through the PulseAudio server when one answers and
 * through the ALSA mixer otherwise. InitVolume picks the path and sets the slider's range to
 * match, so it has to run before ApplyVolumeSlider and UnmuteSpeakers, which follow the path it
 * chose. Server calls are asynchronous: callbacks on the loop's own thread store the answer and
 * signal, while the caller waits under the loop's lock with a deadline. On the ALSA path positions
 * are scaled through a 16-bit value in both directions.
 */
#include "playback/systemvolume.h"

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace tovra
{

uint32_t MulDivRound(uint32_t a, uint32_t b, uint32_t c)
{
    if (c == 0)
        return 0;
    // The product is formed in 64 bits so it cannot overflow, and adding half the divisor rounds
    // to nearest: 1 * 5 / 2 gives 3, not 2.
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b + c / 2) / c);
}

// One connection to the sound server, made at start-up and kept for the object's life.
// Every wait on the server has a deadline, so a server that stopped answering costs the
// window at most that long and never freezes it; such a connection is dropped and made
// again at the next call.
struct SystemVolume::Pulse {
    // The limit holds for one wait, not for a whole call: a volume change waits for the sink's
    // name, its state and the change in turn.
    static constexpr int kTimeoutMs = 700;

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Set once the connection is up and cleared by a wait that runs out, which makes Server()
    // replace this object.
    bool ready = false;

    Pulse()
    {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "tovra-viewer");
        if (!context)
            return;
        // Runs on the loop's thread at each state change and wakes the wait further down, which
        // then looks at the state itself.
        pa_context_set_state_callback(
            context,
            [](pa_context*, void* l) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
            },
            loop);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // Taken before the loop starts, so its thread cannot dispatch anything until the wait
        // below releases the lock.
        pa_threaded_mainloop_lock(loop);
        if (pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_unlock(loop);
            return;
        }
        // A failed or ended connection also finishes the wait, so a refusal does not cost the full
        // deadline; the state is checked again afterwards to tell the two apart.
        ready = WaitUntil([this] {
            const pa_context_state_t s = pa_context_get_state(context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        ready = ready && pa_context_get_state(context) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(loop);
    }

    ~Pulse()
    {
        // The loop's thread is stopped first, without the lock held; after that no callback can
        // run and the context can be taken down from here.
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    // ready is tested first because context may be null when the constructor gave up early.
    bool Usable() const { return ready && pa_context_get_state(context) == PA_CONTEXT_READY; }

    // Waits, with the loop's lock held, until done() or the deadline; answers done().
    template <typename Done>
    bool WaitUntil(Done done)
    {
        struct Deadline {
            pa_threaded_mainloop* loop;
            bool expired = false;
        } deadline{loop};
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(kTimeoutMs) * PA_USEC_PER_MSEC);
        // The timer fires on the loop's thread and signals like the other callbacks, since the
        // wait itself has no timeout.
        pa_time_event* timer = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* u) {
                auto* d = static_cast<Deadline*>(u);
                d->expired = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        // The wait gives up the lock while it sleeps, which lets callbacks run. Any signal may
        // wake it, so the condition is tested again each time.
        while (!done() && !deadline.expired)
            pa_threaded_mainloop_wait(loop);
        if (timer)
            api->time_free(timer);
        // Asked once more, so an answer that arrives together with the deadline still counts.
        const bool ok = done();
        if (!ok)
            ready = false; // the server does not answer: this connection is given up
        return ok;
    }

    // Runs one operation to its end or its deadline (then it is cancelled).
    bool Wait(pa_operation* op)
    {
        if (!op)
            return false;
        const bool finished =
            WaitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        // The callbacks write into structures on the caller's stack; cancelling keeps a late
        // answer from reaching them after the caller has returned.
        if (!finished)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        return finished;
    }

    std::string DefaultSink()
    {
        std::string name;
        struct Ctx {
            pa_threaded_mainloop* loop;
            std::string* name;
        } ctx{loop, &name};
        pa_threaded_mainloop_lock(loop);
        // The request is made with the lock already held, so its answer cannot come in before the
        // wait begins. An empty name stands for no answer as well as for no default sink.
        const bool answered = Wait(pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* i, void* u) {
                auto* c = static_cast<Ctx*>(u);
                if (i && i->default_sink_name)
                    *c->name = i->default_sink_name;
                pa_threaded_mainloop_signal(c->loop, 0);
            },
            &ctx));
        pa_threaded_mainloop_unlock(loop);
        return answered ? name : std::string();
    }

    // The sink's volume (average over its channels, 1.0 = normal) and channel map.
    bool ReadSink(const std::string& sink, double& volume, pa_cvolume& cv)
    {
        struct Ctx {
            pa_threaded_mainloop* loop;
            bool found = false;
            pa_cvolume cv{};
        } ctx{loop};
        pa_threaded_mainloop_lock(loop);
        const bool answered = Wait(pa_context_get_sink_info_by_name(
            context, sink.c_str(),
            [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                auto* c = static_cast<Ctx*>(u);
                // The callback comes once with the sink and again with eol set and no sink; an
                // unknown name brings no entry, so found stays false.
                if (i && !eol) {
                    c->found = true;
                    c->cv = i->volume;
                }
                pa_threaded_mainloop_signal(c->loop, 0);
            },
            &ctx));
        pa_threaded_mainloop_unlock(loop);
        if (!answered || !ctx.found)
            return false;
        cv = ctx.cv;
        // PA_VOLUME_NORM is 65536, so an average of 32768 reads as 0.5; a sink amplified beyond
        // normal gives more than 1.0.
        volume = static_cast<double>(pa_cvolume_avg(&cv)) / PA_VOLUME_NORM;
        return true;
    }

    // start gets the completion callback and returns the operation to wait for. Whether the server
    // accepted the change is not passed on.
    template <typename Start>
    void Run(Start start)
    {
        pa_threaded_mainloop_lock(loop);
        Wait(start([](pa_context*, int, void* l) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0);
        }));
        pa_threaded_mainloop_unlock(loop);
    }
};

// The slider position for a sink volume: tenths, truncated (0.73 gives 7). A volume set
// from the slider comes back a hair below its step (0.2 is stored as 13107/65536), so
// what lies within a thousandth below a step counts as that step.
int SliderPositionOfVolume(double volume)
{
    // For 13107/65536 the sum is 1.99997 + 0.001, whose floor is 2. An amplified sink at 1.5 would
    // give 15 and is held at 10.
    return std::clamp(static_cast<int>(std::floor(volume * 10 + 1e-3)), 0, 10);
}

struct SystemVolume::Alsa {
    snd_mixer_t* mixer = nullptr;
    // Belongs to the mixer and goes away with it; it is not freed separately.
    snd_mixer_elem_t* master = nullptr;
    long min = 0;
    long max = 0;
    ~Alsa()
    {
        if (mixer)
            snd_mixer_close(mixer);
    }
};

SystemVolume::SystemVolume(SystemMessage message) : m_message(std::move(message)) {}
SystemVolume::~SystemVolume() = default;

// Gives a working connection or null. A dropped one is replaced here, so the call itself may wait
// for the new connection; callers must not hold the loop's lock.
SystemVolume::Pulse* SystemVolume::Server()
{
    if (!m_pulse || !m_pulse->Usable())
        m_pulse = std::make_unique<Pulse>();
    return m_pulse->Usable() ? m_pulse.get() : nullptr;
}

// False means there is no volume to control. ALSA is tried only when no server connection can be
// made, not when the server is there but its default sink cannot be read.
bool SystemVolume::InitVolume(VolumeSlider& slider)
{
    m_pulse = std::make_unique<Pulse>();
    if (m_pulse->Usable()) {
        slider.minimum = 0;
        slider.maximum = 10;
        const std::string sink = m_pulse->DefaultSink();
        double volume = 0;
        pa_cvolume cv{};
        if (!sink.empty() && m_pulse->ReadSink(sink, volume, cv)) {
            m_server = true;
            slider.position = SliderPositionOfVolume(volume);
            return true;
        }
        m_pulse.reset();
        return false;
    }
    m_pulse.reset();
    return InitAlsa(slider);
}

bool SystemVolume::InitAlsa(VolumeSlider& slider)
{
    // Held locally until the mixer is loaded, so each early return closes it and m_alsa is set
    // only for a usable mixer.
    auto alsa = std::make_unique<Alsa>();
    if (snd_mixer_open(&alsa->mixer, 0) < 0)
        return false;
    if (snd_mixer_attach(alsa->mixer, "default") < 0 ||
        snd_mixer_selem_register(alsa->mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(alsa->mixer) < 0) {
        return false; // no mixer device: the slider is disabled, nothing is shown
    }
    m_alsa = std::move(alsa);
    auto say = [this](VolumeFault fault) {
        if (m_message)
            m_message(fault);
    };
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, "Master");
    m_alsa->master = snd_mixer_find_selem(m_alsa->mixer, id);
    if (!m_alsa->master)
        return true; // no speakers line: the mixer is open, the slider keeps its state
    if (!snd_mixer_selem_has_playback_volume(m_alsa->master)) {
        say(VolumeFault::NoVolumeControl);
        return true;
    }
    // An empty range is refused because its width is the divisor in the scaling below.
    if (snd_mixer_selem_get_playback_volume_range(m_alsa->master, &m_alsa->min, &m_alsa->max) < 0 ||
        m_alsa->max <= m_alsa->min) {
        say(VolumeFault::NoVolumeRange);
        return true;
    }
    // One slider step per mixer step, up to 32767; a wider range shares steps, so 0 to 65536 also
    // gets 32767.
    m_steps = static_cast<int>(std::min<long>(m_alsa->max - m_alsa->min, 0x7FFF));
    slider.minimum = 0;
    slider.maximum = m_steps;
    long raw = 0;
    if (snd_mixer_selem_get_playback_volume(m_alsa->master, SND_MIXER_SCHN_FRONT_LEFT, &raw) < 0) {
        say(VolumeFault::ReadFailed);
        return true;
    }
    // With a range of 0 to 87, raw 44 becomes 33144 of 65535, and that scales back to position 44.
    const uint32_t value16 = MulDivRound(static_cast<uint32_t>(raw - m_alsa->min), 65535,
                                         static_cast<uint32_t>(m_alsa->max - m_alsa->min));
    slider.position = static_cast<int>(MulDivRound(value16, static_cast<uint32_t>(m_steps), 65535));
    return true;
}

// The position is in the units InitVolume gave the slider: tenths from 0 to 10 for the server, 0
// to m_steps for ALSA.
void SystemVolume::ApplyVolumeSlider(int position)
{
    if (m_server) {
        Pulse* pulse = Server();
        if (!pulse)
            return;
        // Asked for at each change, so the volume goes to whatever sink is the default now.
        const std::string sink = pulse->DefaultSink();
        double now = 0;
        pa_cvolume cv{};
        if (sink.empty() || !pulse->ReadSink(sink, now, cv))
            return;
        const double scalar = std::clamp(position, 0, 10) * 0.1;
        // The sink was read for its channel count. All channels get the same level, so a
        // left-right difference is evened out; position 7 gives 45875 of 65536.
        pa_cvolume_set(&cv, cv.channels,
                       static_cast<pa_volume_t>(std::lround(scalar * PA_VOLUME_NORM)));
        pulse->Run([&](pa_context_success_cb_t done) {
            return pa_context_set_sink_volume_by_name(pulse->context, sink.c_str(), &cv, done,
                                                      pulse->loop);
        });
        return;
    }
    if (m_alsa && m_alsa->master && m_steps > 0) {
        const uint32_t value16 = MulDivRound(static_cast<uint32_t>(std::max(position, 0)), 65535,
                                             static_cast<uint32_t>(m_steps));
        // The scaled value counts from the bottom of the mixer's range, which need not be 0, so
        // min is added back.
        const long raw =
            m_alsa->min +
            MulDivRound(value16, static_cast<uint32_t>(m_alsa->max - m_alsa->min), 65535);
        if (snd_mixer_selem_set_playback_volume_all(m_alsa->master, raw) < 0 && m_message)
            m_message(VolumeFault::WriteFailed);
    }
}

// Nonzero silences the speakers and 0 lets them sound.
void SystemVolume::UnmuteSpeakers(int mute)
{
    if (m_server) {
        Pulse* pulse = Server();
        if (!pulse)
            return;
        const std::string sink = pulse->DefaultSink();
        if (sink.empty())
            return;
        pulse->Run([&](pa_context_success_cb_t done) {
            return pa_context_set_sink_mute_by_name(pulse->context, sink.c_str(), mute, done,
                                                    pulse->loop);
        });
        return;
    }
    // ALSA's switch works the other way round, 1 meaning sound on, so the value is inverted; a
    // line without a switch is left alone.
    if (m_alsa && m_alsa->master && snd_mixer_selem_has_playback_switch(m_alsa->master))
        snd_mixer_selem_set_playback_switch_all(m_alsa->master, mute ? 0 : 1);
}

} // namespace tovra
