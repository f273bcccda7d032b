// One second of a 16-bit stereo tone, encoded by lame: a real MP3 file for
// the round trips with independent tools.
#pragma once

#include "Spawn.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

inline std::string EncodeWithLame(const testsupport::TempDir& dir)
{
    std::string pcm;
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440.0 / 44100));
        for (int c = 0; c < 2; ++c) {
            pcm += static_cast<char>(v & 0xFF);
            pcm += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    testsupport::WriteFile(dir / "in.raw", pcm);
    const testsupport::RunResult r = testsupport::RunProgram(
        {"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b", "128",
         dir / "in.raw", dir / "plain.mp3"},
        dir / "lame.out");
    EXPECT_EQ(r.status, 0) << r.output;
    return dir / "plain.mp3";
}
