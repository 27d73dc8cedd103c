// The viewer's files (photos, stills, the report and its pictures, tracks, saved photos)
// are made in memory, then written through base/newfile.h as one new file put in place
// whole: never through a link planted under the name, never over a folder, a device or a
// read-only file, and with the mode the user's umask gives.
//
// Threads: any thread (the UI thread, a conversion job's worker).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tovra
{

// Writes the bytes at path, replacing only a regular file the user may write. False with
// the reason in why (when given); path is then as it was.
bool SaveBytes(const QString& path, const char* data, qint64 size, QString* why = nullptr);
bool SaveBytes(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Encodes the picture in the format ("BMP", "PNG") and saves it as SaveBytes does.
bool SaveImage(const QString& path, const QImage& picture, const char* format,
               QString* why = nullptr);

enum class NewNameResult {
    Saved,
    Taken, // something (a file, a folder, a link even dangling) has the name
    Failed,
};
// Saves the bytes at path only when nothing at all has that name.
NewNameResult SaveBytesAsNew(const QString& path, const QByteArray& bytes, QString* why = nullptr);

} // namespace tovra
