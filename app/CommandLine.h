// The program's command line:
//   trackmill [FILE | FOLDER | PLAYLIST.m3u | PLAYLIST.m3u8]...
// with --help and --version, which are answered before any window or
// display is needed. "--" ends the options; relative paths are made
// absolute against the current folder.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    enum TAction { caRun, caHelp, caVersion, caError };
    TAction Action = caRun;
    // caRun: the paths, absolute, in the order given.
    std::vector<std::string> Paths;
    // caError: what was wrong, for standard error.
    std::string Error;
};

// `args` are the arguments after the program name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts of --help and --version, each ending in a line break.
std::string UsageText();
std::string VersionText();
