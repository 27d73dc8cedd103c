// The GStreamer element factories that stand for the installed filters: the player finds
// them by name to check them at start and builds its chains from them.
#pragma once

#include <string>
#include <vector>

namespace tovra
{

struct FilterFactories {
    // The stream parse filter: reads the AVI file and splits its streams.
    std::vector<std::string> source{"filesrc", "avidemux"};
    // The video decoder: picks the decoder for the stream; H.264 is what cards hold.
    std::vector<std::string> videoDecoder{"queue", "decodebin", "h264parse", "avdec_h264",
                                          "videoflip"};
    // The audio decoder for compressed (AAC) sound.
    std::vector<std::string> audioDecoder{"decodebin", "aacparse", "avdec_aac"};
    // The brightness filter: only checked for at start.
    std::vector<std::string> brightness{"videobalance"};
    // The colour-space converter and the renderer of each chain.
    std::vector<std::string> convertor{"videoconvert"};
    std::vector<std::string> renderer{"appsink"};
    // The system's audio sink; TOVRA_AUDIO_SINK names another one (a test run takes
    // "fakesink").
    std::string audioSink;

    // The defaults, with the audio sink read from the environment.
    static FilterFactories ForThisProcess();
};

// Makes one element of each installed factory named, and drops it: the first use of a
// factory loads its plugin and sets up its class, which takes a tenth of a second and more
// for the decoders; done once ahead, a recording's pipeline is built from loaded parts.
// Any thread.
void LoadFactories(const std::vector<std::string>& names);

// True when every named element factory is installed.
bool FactoriesPresent(const std::vector<std::string>& names);

} // namespace tovra
