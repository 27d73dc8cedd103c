// The viewer's command line.
#pragma once

#include <QString>
#include <QStringList>

namespace tovra
{

struct Options {
    // --card DIR, or a lone DIR or FILE.kuv argument: a card folder, or a single recording
    // file, to list at start
    QString cardFolder;
    bool help = false;
    bool version = false;
    QString error; // a message for a command line that cannot be read

    static Options Parse(const QStringList& arguments);
    static const char* HelpText();
};

} // namespace tovra
