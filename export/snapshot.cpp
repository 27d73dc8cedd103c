#include "export/snapshot.h"

#include "base/diagnostic.h"
#include "base/plainname.h"
#include "export/filesave.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra
{

// Make_Picture_File is given no capacity, so a library bound raised above the buffer must stop the
// build here rather than overrun the heap.
static_assert(kPhotoBufferSize >= KUV_PICTURE_MAX, "the library may fill its whole bound");

namespace
{

QString PhotoPath(const QString& folder, const std::string& name)
{
    QString path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString SnapshotStamp(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Fixed widths make the text sort by time: 31 December 2016, 15:30:05.007 gives
    // 20161231_153005007.
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString SnapshotStamp()
{
    return SnapshotStamp(QDateTime::currentDateTime());
}

QString SnapshotPath(const QString& folder, const QString& stamp, int channelIndex)
{
    return folder + stamp + (channelIndex == 0 ? "_A.bmp" : "_B.bmp");
}

bool SaveChannelSnapshot(MediaPlayer& player, int channelIndex, const QString& path,
                         const std::function<void(QImage&)>& before)
{
    QImage picture;
    if (!player.GrabFrame(channelIndex, picture) || picture.isNull())
        return false;
    if (before)
        before(picture);
    return SaveImage(path, picture, "BMP");
}

int ExtractPhoto(KuvBinding& kuv, const QString& workingFolder, const std::string& name)
{
    if (!base::IsPlainName(name))
        return 0;
    // Zeroed: what the library does not fill must not carry old bytes of the heap into a file.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kPhotoBufferSize]());
    if (!buffer)
        return 0;
    std::uint32_t length = 0;
    kuv.Make_Picture_File(name.c_str(), &length, buffer.get());

    const QString path = PhotoPath(workingFolder, name);
    base::Diagnostic("jpg name [%s] \n", QFile::encodeName(path).constData());
    // A length past the buffer would read beyond it; what the buffer holds is all there
    // is. A name already taken by a link or a folder is not written (the load then fails).
    const auto bytes = std::min<std::size_t>(length, kPhotoBufferSize);
    SaveBytes(path, reinterpret_cast<const char*>(buffer.get()), static_cast<qint64>(bytes));
    return 1;
}

bool LoadPhotoAndDelete(const QString& workingFolder, const std::string& name, QImage& photo)
{
    if (!base::IsPlainName(name)) {
        photo = QImage();
        return false;
    }
    const QByteArray path = QFile::encodeName(PhotoPath(workingFolder, name));
    // Only the file ExtractPhoto made is read and deleted: a link planted under the name
    // (or anything else that is not a regular file) is neither followed nor removed.
    QImage loaded;
    struct stat opened {
    };
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly))
            loaded.loadFromData(file.readAll());
        struct stat named {
        };
        if (::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlink(path.constData());
    }
    if (fd >= 0)
        ::close(fd);
    photo = loaded;
    return !loaded.isNull();
}

} // namespace tovra
