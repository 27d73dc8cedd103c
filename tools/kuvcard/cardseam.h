// The card seam over the container library's own reader: what the card tool, the clip
// engine's tests and its benchmark give the engine. Each recording is read and checked by
// the library's RecordingReader, as a copy of it would be.
//
// Threads: made on any thread; the answer is then used as the seam says (Open from one
// thread at a time, the packets read from any thread).
#pragma once

#include "kuv/card.h"
#include "media/cardseam.h"

#include <memory>
#include <string>

namespace tovra::kuvcard
{

// The seam of a card already opened.
std::shared_ptr<const CardSeam> SeamOfCard(std::shared_ptr<const kuv::Card> card);
// The seam of the card folder or container file at path; null when it does not open.
std::shared_ptr<const CardSeam> OpenCardSeam(const std::string& path);

} // namespace tovra::kuvcard
