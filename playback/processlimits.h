// What the viewer's process takes of the machine beside its decoders: the allocator's heaps
// and the threads of the rasterisers that draw the map. Left to themselves, both grow with
// the processor count: glibc gives every thread that allocates a heap of its own (up to
// eight a processor), and a heap fragmented by one recording's decoders is kept for the
// next; Mesa's software rasteriser and the web engine's page rasteriser start a thread a
// processor. A viewer that plays one recording at a time needs a few of each.
#pragma once

namespace tovra
{

// Call first in main, before any thread and before the QApplication: at most two heaps,
// two software rasteriser threads and one raster thread and one page process for the web
// engine. Settings the user gave in the environment (MALLOC_ARENA_MAX, LP_NUM_THREADS,
// the web engine's own flags) are kept.
void BoundProcessResources();

} // namespace tovra
