// The viewer's command line.
#pragma once

#include <QString>
#include <QStringList>

namespace tovra
{

struct Options {
    QString cardFolder; // --card DIR: a card folder to list at start
    bool help = false;
    bool version = false;
    QString error; // a message for a command line that cannot be read

    static Options Parse(const QStringList& arguments);
    static const char* HelpText();
};

} // namespace tovra
