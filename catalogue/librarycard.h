// The card seam over the container library the viewer loads: what the clip export reads.
// The list comes from the library's lists of the card as it was last read (no read of the
// card); each recording is opened as the player opens one (CardRecording), with its GPS
// buffer read, on a handle of the export's own that has the same card.
//
// Threads: LibraryCardSeam on the UI thread (it reads only the lists the library holds and
// takes a sibling handle, which only notes the card when the library cannot share it). Open
// on one worker at a time: the first Open there chooses a noted card, reading its index.
#pragma once

#include "catalogue/kuvbinding.h"
#include "media/cardseam.h"

#include <memory>

namespace tovra
{

// The seam of the card kuv has chosen; null without the library or a card.
std::shared_ptr<const CardSeam> LibraryCardSeam(KuvBinding& kuv);

} // namespace tovra
