// Changing the viewer's settings file (mirror.ini): the file is read and changed by
// QSettings in a private copy, and the result is written back through base/newfile.h.
// QSettings alone would write through a link planted under the name (its save follows
// links to their target); this way a link, a folder or a read-only file under the name
// is left as it is and the change is refused.
//
// Threads: any thread; one change of a file at a time.
#pragma once

#include <QSettings>
#include <QString>

#include <functional>

namespace tovra
{

// Applies change to the settings at path and writes them back whole; false when the file
// cannot be read or written (path is then as it was).
bool ChangeIniFile(const QString& path, const std::function<void(QSettings&)>& change);

} // namespace tovra
