// The one way a file is written: made new in the target's folder, never opened through a
// link and never truncating an existing file in place, filled, synced, then renamed into
// place whole. Until then the file has no name where the file system allows it (O_TMPFILE),
// so a writer killed half-way leaves nothing behind; elsewhere (FAT cards and sticks) it
// lies under a hidden temporary name that stalesweep.h recognises. It is created with the
// mode the user's umask gives (0666 & ~umask), as any other program's file would be.
//
// Threads: one NewFile is used by one thread at a time; different ones are independent.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovra::base
{

class NewFile
{
public:
    // Checks the target (targetcheck.h) and makes the new file beside it; Valid() tells
    // whether that worked and Error() why not.
    explicit NewFile(std::string target);
    // Removes the new file unless it was committed.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool Valid() const { return m_fd >= 0 || m_finished; }
    int Fd() const { return m_fd; }
    // A name by which the contents can be opened again while they are written (a muxer
    // that reads back its own file): "/proc/self/fd/N" while the file has no name.
    const std::string& Path() const { return m_path; }
    const std::string& Target() const { return m_target; }
    // Why the last step failed, naming the target.
    const std::string& Error() const { return m_error; }

    // Appends the bytes; false (Error() set) when they could not all be written.
    bool Write(const void* data, size_t size);
    // Syncs the contents to the disk; done by the commits when not called.
    bool Finish();
    // Puts the file at its target, replacing a regular file there; the target is checked
    // again first.
    bool Commit();
    // Puts the file at its target only when nothing at all (not even a dangling link) has
    // that name; false with errno EEXIST otherwise, and the file stays uncommitted.
    bool CommitAsNew();

private:
    friend bool CommitTogether(const std::vector<NewFile*>& files, std::string& error);
    bool Fail(const std::string& what, int err);
    bool GiveName();
    void Forget();

    std::string m_target;
    std::string m_path; // the temporary name, or the /proc name of the unnamed file
    std::string m_error;
    int m_fd = -1;
    bool m_named = false;    // m_path is a name of its own in the target's folder
    bool m_finished = false; // synced (and, when named, closed)
};

// Replaces the targets of all the files, or of none: every one is synced, checked and
// named first, and when a later one cannot take its target's place the earlier targets get
// back what they held. error names the file that failed.
bool CommitTogether(const std::vector<NewFile*>& files, std::string& error);

// Writes a whole small file through a NewFile; false with the reason in error (when given),
// and then the target is as it was.
bool WriteWholeFile(const std::string& path, const void* data, size_t size,
                    std::string* error = nullptr);

// The hidden name a file for target lies under while it is not whole: "." + name +
// ".tovra-" and six letters or digits (the name shortened to fit a file name's bound).
std::string TemporaryNameFor(const std::string& target);
// Whether a bare file name has that shape.
bool IsTemporaryName(const std::string& name);

// For the tests: behave as on a FAT file system (no unnamed files, no swapping rename, no
// no-replace rename, no hard links), which a card or a stick usually has.
void SimulateFatForTest(bool on);

} // namespace tovra::base
