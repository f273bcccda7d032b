/*
 * Sorts the arguments into options and paths in one pass and supplies the texts for --help and
 * --version. The first option other than "--" ends the pass, so for "--bad --help" the error wins.
 * Nothing is printed here: the caller acts on the returned Action.
 */
#include "app/CommandLine.h"

#include "platform/Path.h"

#ifndef TRACKMILL_VERSION
#error "TRACKMILL_VERSION is set by the build"
#endif

TCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    TCommandLine line;
    bool options = true;
    for (const std::string& arg : args) {
        // Just the first "--" is dropped; after it, "-x" or another "--" is a path.
        if (options && arg == "--") {
            options = false;
            continue;
        }
        // A lone "-" is too short for an option and becomes a path.
        if (options && arg.size() > 1 && arg.front() == '-') {
            if (arg == "--help" || arg == "-h") {
                line.Action = TCommandLine::caHelp;
                return line;
            }
            if (arg == "--version") {
                line.Action = TCommandLine::caVersion;
                return line;
            }
            line.Action = TCommandLine::caError;
            line.Error = "unrecognized option '" + arg + "'";
            return line;
        }
        if (arg.empty())
            continue;
        line.Paths.push_back(platform::ExpandFileName(arg));
    }
    return line;
}

std::string UsageText()
{
    return "Usage: trackmill [FILE | FOLDER | PLAYLIST.m3u | PLAYLIST.m3u8]...\n"
           "Edit ID3 tags, rename MP3 files, build playlists and remote-control a player.\n"
           "\n"
           "Each argument is added to the file list, in the order given: a file as it is,\n"
           "a folder with every *.mp3 file in it and below it, a playlist with its entries.\n"
           "When Trackmill runs already, its window takes the files and comes to the front.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n";
}

std::string VersionText()
{
    // The macro must be a string literal, since it is joined to its neighbours at compile time.
    return "trackmill " TRACKMILL_VERSION "\n";
}
