/*
 * Everything ends in the base writers: both SaveBytes forms and SaveImage meet in one replacing
 * write, while SaveBytesAsNew turns down a name in use. The reason goes into why only on a
 * failure.
 */
#include "export/filesave.h"

#include "base/newfile.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tovra
{

bool SaveBytes(const QString& path, const char* data, qint64 size, QString* why)
{
    std::string error;
    // A negative size is passed on as 0, since the cast to size_t would make it a huge length.
    const bool ok = base::WriteWholeFile(QFile::encodeName(path).toStdString(), data,
                                         size > 0 ? size_t(size) : 0, &error);
    if (!ok && why)
        *why = QString::fromLocal8Bit(error.c_str());
    return ok;
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString* why)
{
    return SaveBytes(path, bytes.constData(), bytes.size(), why);
}

bool SaveImage(const QString& path, const QImage& picture, const char* format, QString* why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format)) {
        if (why)
            *why = QStringLiteral("the picture cannot be encoded");
        return false;
    }
    return SaveBytes(path, bytes, why);
}

NewNameResult SaveBytesAsNew(const QString& path, const QByteArray& bytes, QString* why)
{
    const std::string target = QFile::encodeName(path).toStdString();
    struct stat st {
    };
    // lstat looks at the name itself, so a dangling link counts as taken where stat would find
    // nothing.
    if (::lstat(target.c_str(), &st) == 0)
        return NewNameResult::Taken;
    base::NewFile file(target);
    if (file.Valid() && file.Write(bytes.constData(), size_t(bytes.size())) && file.CommitAsNew())
        return NewNameResult::Saved;
    // The name can appear between the lstat and the commit; EEXIST then gives the same answer as
    // the early test.
    if (errno == EEXIST)
        return NewNameResult::Taken;
    if (why)
        *why = QString::fromLocal8Bit(file.Error().c_str());
    return NewNameResult::Failed;
}

} // namespace tovra
