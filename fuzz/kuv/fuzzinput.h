// Hands a fuzz input to the card reader as a file: an anonymous in-memory file, so that
// the reader runs exactly as on a card, with its own bounds checks and no disk traffic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

inline int FuzzInputFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("kuv-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) {
            close(fd);
            return -1;
        }
        done += size_t(put);
    }
    return fd;
}
