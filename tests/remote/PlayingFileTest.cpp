// The local path of a player's file:// URI, byte for byte: escapes decoded
// (also to bytes that are no UTF-8), hosts, and what is not a local file.
#include "remote/PlayingFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    const char* Name;
    const char* Uri;
    std::optional<std::string> Path;
};

const Case kCases[] = {
    {"plain", "file:///music/a.mp3", "/music/a.mp3"},
    {"escapes, either case", "file:///m/b%20%C3%A9%25%2c.mp3", "/m/b \xC3\xA9%,.mp3"},
    {"a byte that is no UTF-8", "file:///m/caf%E9.mp3", "/m/caf\xE9.mp3"},
    {"unescaped UTF-8 is kept", "file:///m/\xC3\xA9.mp3", "/m/\xC3\xA9.mp3"},
    {"localhost", "file://localhost/m/a.mp3", "/m/a.mp3"},
    {"scheme in capitals", "FILE:///m/a.mp3", "/m/a.mp3"},
    {"another host", "file://server/m/a.mp3", std::nullopt},
    {"no authority", "file:/m/a.mp3", std::nullopt},
    {"a stream", "http://radio.example/stream.mp3", std::nullopt},
    {"a plain path", "/m/a.mp3", std::nullopt},
    {"escaped slash", "file:///m/a%2Fb.mp3", std::nullopt},
    {"escaped zero byte", "file:///m/a%00.mp3", std::nullopt},
    {"cut escape", "file:///m/a%4", std::nullopt},
    {"bad escape", "file:///m/a%zz.mp3", std::nullopt},
    {"a fragment", "file:///m/a.mp3#t=10", std::nullopt},
    {"a query", "file:///m/a.mp3?x", std::nullopt},
    {"empty", "", std::nullopt},
};

TEST(PlayingFile, LocalPathOfUri)
{
    for (const Case& c : kCases)
        EXPECT_EQ(LocalPathOfUri(c.Uri), c.Path) << c.Name;
}

TEST(PlayingFile, WhatAnAddressMeans)
{
    EXPECT_EQ(PlayingFileOfUri(""), (TPlayingFile{TPlayingFileState::pfNone, {}})) << "no current entry";
    EXPECT_EQ(PlayingFileOfUri("http://radio.example/"), (TPlayingFile{TPlayingFileState::pfNone, {}})) << "a stream";
    EXPECT_EQ(PlayingFileOfUri("file:///m/a%20b.mp3"), (TPlayingFile{TPlayingFileState::pfFile, "/m/a b.mp3"}));
}

} // namespace
