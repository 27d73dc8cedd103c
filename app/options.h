// The viewer's command line.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tovra
{

struct Options {
    // --card DIR, or a lone DIR or FILE.kuv argument: a card folder, or a single recording
    // file, to list at start
    QString cardFolder;
    // --tiles FILE: the map file to draw the map from, kept in the settings; an empty FILE
    // forgets the kept one. Not given: the settings decide.
    std::optional<QString> tileFile;
    // --camera-utc-offset MINUTES: how many minutes east of UTC the camera's clock runs (540
    // for UTC+9, -300 for UTC-5), over the settings and the desktop's zone.
    std::optional<int> cameraUtcOffset;
    // --lang ko|en: the window's language, over the setting and the desktop's language
    QString language;
    bool help = false;
    bool version = false;
    QString error; // a message for a command line that cannot be read

    static Options Parse(const QStringList& arguments);
    static const char* HelpText();
};

} // namespace tovra
