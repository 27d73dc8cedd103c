// The system's master output volume behind the volume slider. With a sound server
// (PulseAudio, or PipeWire's pulse server) the slider's eleven positions 0..10 map to the
// default sink's volume 0.0..1.0; without one, the ALSA simple mixer "Master" is used with
// the slider's range taken from its step count. The sound server is reached through one
// connection kept for the object's life; every call on it has a time-out. UI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tovra
{

// (a * b + c / 2) / c, unsigned with a 64-bit product.
uint32_t MulDivRound(uint32_t a, uint32_t b, uint32_t c);

// The slider position 0..10 of a sound-server volume (1.0 = full): tenths, truncated, with
// a volume the slider set reading back as that same position.
int SliderPositionOfVolume(double volume);

struct VolumeSlider {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};

// What the mixer path could not do.
enum class VolumeFault {
    NoVolumeControl, // the speakers' line has no volume
    NoVolumeRange,   // the volume's range could not be read
    ReadFailed,      // the volume could not be read
    WriteFailed,     // the volume could not be set
};

class SystemVolume
{
public:
    // The mixer path's faults, for a system message box (the window words them).
    using SystemMessage = std::function<void(VolumeFault fault)>;

    explicit SystemVolume(SystemMessage message = {});
    ~SystemVolume();
    SystemVolume(const SystemVolume&) = delete;
    SystemVolume& operator=(const SystemVolume&) = delete;

    // Finds the volume and answers whether the slider can drive it; fills slider's range
    // and position.
    bool InitVolume(VolumeSlider& slider);
    // Sets the volume from a slider position.
    void ApplyVolumeSlider(int position);
    void UnmuteSpeakers(int mute = 0);

    bool usesSoundServer() const { return m_server; }

    struct Pulse;
    struct Alsa;

private:
    bool InitAlsa(VolumeSlider& slider);
    // The kept connection, made again when the last one was lost; null without a server.
    Pulse* Server();

    SystemMessage m_message;
    bool m_server = false;
    std::unique_ptr<Pulse> m_pulse;
    std::unique_ptr<Alsa> m_alsa;
    int m_steps = 0;
};

} // namespace tovra
