/*
 * Chooses the audio sink, and loads or looks up GStreamer factories by name.
 */
#include "playback/filterfactories.h"

#include <gst/gst.h>

#include <cstdlib>

namespace tovra
{

FilterFactories FilterFactories::ForThisProcess()
{
    FilterFactories factories;
    const char* sink = std::getenv("TOVRA_AUDIO_SINK");
    // A variable that is set but empty counts as unset.
    factories.audioSink = sink && *sink ? sink : "autoaudiosink";
    return factories;
}

void LoadFactories(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (GstElement* element = gst_element_factory_make(name.c_str(), nullptr))
            gst_object_unref(gst_object_ref_sink(element));
}

bool FactoriesPresent(const std::vector<std::string>& names)
{
    // An empty list counts as not present.
    if (names.empty())
        return false;
    for (const std::string& name : names) {
        GstElementFactory* factory = gst_element_factory_find(name.c_str());
        if (!factory)
            return false;
        gst_object_unref(factory);
    }
    return true;
}

} // namespace tovra
