// What a player's address of its current entry means: a local file, byte
// for byte (escapes decoded, also to bytes that are no UTF-8), or nothing
// to follow.
#include "remote/PlayingFile.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayingFile, WhatAnAddressMeans)
{
    constexpr auto pfFile = TPlayingFileState::pfFile;
    constexpr auto pfNone = TPlayingFileState::pfNone;
    const struct Case {
        const char* Name;
        const char* Uri;
        TPlayingFile Expected;
    } cases[] = {
        {"no current entry", "", {pfNone, {}}},
        {"a local file, escaped", "file:///m/b%20%C3%A9%25.mp3", {pfFile, "/m/b \xC3\xA9%.mp3"}},
        {"a byte that is no UTF-8", "file:///m/caf%E9.mp3", {pfFile, "/m/caf\xE9.mp3"}},
        {"a stream", "http://radio.example/stream.mp3", {pfNone, {}}},
        {"another machine's file", "file://elsewhere.invalid/m/a.mp3", {pfNone, {}}},
        {"a malformed escape", "file:///m/a%zz.mp3", {pfNone, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayingFileOfUri(c.Uri), c.Expected) << c.Name;
}

} // namespace
