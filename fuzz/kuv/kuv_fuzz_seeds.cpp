// Writes the seed inputs of the container library's fuzz targets: a small card's store
// file, and each of its recordings as a container file.
//   kuv_fuzz_seeds CORPUS_FOLDER
#include "kuv/avimux.h"
#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "tools/kuvcard/synth.h"

#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: kuv_fuzz_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    namespace fs = std::filesystem;
    const fs::path corpus = argv[1];
    const fs::path card = corpus / "card";
    fs::remove_all(card);
    fs::create_directories(card);
    fs::create_directories(corpus / "fuzz_kuv_store");
    fs::create_directories(corpus / "fuzz_kuv_container");

    // Each later step runs only while error is still empty, so the first failure skips the rest
    // and is the one printed.
    std::string error = kuv::CreateUnpaddedStore(card, 4);
    kuvcard::SynthSpec recipe;
    recipe.name = "20161231_153000_N.avi";
    // The container and forged targets write an AVI only for recordings of at most 400 packets, so
    // a much longer seed would not exercise the muxer.
    recipe.seconds = 2;
    recipe.channels = 2;
    recipe.front = {64, 48, 5, 0, "ultrafast"};
    recipe.rear = {48, 32, 5, 0, "ultrafast"};
    recipe.audioRate = 8000;
    recipe.invalidFrom = 2;
    recipe.invalidTo = 2;
    recipe.bumps = {1};
    kuv::Recording video, photo;
    // The prefix also makes error non-empty when the maker gave no reason, so nothing half-made is
    // added to the card.
    if (error.empty() && !kuvcard::MakeSyntheticRecording(recipe, video, error))
        error = "video: " + error;
    if (error.empty() &&
        !kuvcard::MakeSyntheticPhoto("20161231_153005_J.jpg", 32, 24, photo, error))
        error = "photo: " + error;
    if (error.empty())
        error = kuv::AddRecording(card, video);
    if (error.empty())
        error = kuv::AddRecording(card, photo);
    if (!error.empty()) {
        std::fprintf(stderr, "kuv_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    fs::copy_file(card / kuv::kStoreFileName, corpus / "fuzz_kuv_store" / "seed-card",
                  fs::copy_options::overwrite_existing);
    // The forging target starts from the same card and recordings.
    fs::create_directories(corpus / "fuzz_kuv_forged");
    // This folder mixes store and container files. The forged target tells them apart by their
    // first bytes, through IsStore.
    fs::copy_file(card / kuv::kStoreFileName, corpus / "fuzz_kuv_forged" / "seed-card",
                  fs::copy_options::overwrite_existing);
    const auto opened = kuv::Card::Open(card.string());
    int n = 0;
    // Container seeds are numbered from seed-0 in the order the card lists its recordings.
    for (const auto& entry : opened->Entries()) {
        kuv::RecordingReader reader;
        if (!reader.Open(opened, entry))
            return 1;
        const fs::path out = corpus / "fuzz_kuv_container" / ("seed-" + std::to_string(n++));
        if (kuv::WriteContainer(reader, out.string()) != kuv::CopyResult::Done)
            return 1;
        // The same name serves in both folders, and a number cannot clash with seed-card.
        fs::copy_file(out, corpus / "fuzz_kuv_forged" / out.filename(),
                      fs::copy_options::overwrite_existing);
    }
    // The seeds are copies, so the working card can go; only the targets' folders stay in the
    // corpus.
    fs::remove_all(card);
    return 0;
}
