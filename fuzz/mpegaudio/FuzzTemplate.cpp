// Arbitrary templates through the template engine, on a record with tag
// texts in Windows-1252. A template that is valid UTF-8 must expand to valid
// UTF-8; widths of any size are taken (the engine caps them at 4096).
#include "mpegaudio/MPEGAudio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Strict check used on both the template and its expansion: truncated sequences, overlong forms,
// surrogates and values above 0x10FFFF all fail. Empty text is valid.
bool ValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Lead bytes C0 and C1 could only encode values below 0x80, so they are overlong by
        // themselves; the longer forms are checked once decoded.
        if (len == 0 || i + len > s.size() || (len == 2 && b < 0xC2))
            return false;
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

mpegaudio::TMPEGAudio& Record()
{
    // Filled once and shared by all inputs, so the template is the only thing that varies between
    // runs.
    static mpegaudio::TMPEGAudio a;
    static bool filled = false;
    if (!filled) {
        filled = true;
        auto& i = a.Info;
        i.Header = "TAG";
        // In Windows-1252, 0x81 and 0x9D have no assigned character, so this title also exercises
        // bytes without a plain mapping.
        i.Title = "Caf\xE9 \x80\x81\x9D\xFF";
        // The explicit length of 13 keeps the zero byte and the text after it in the string.
        i.Artist = std::string("  Artist\0tail", 13);
        i.Album = std::string(30, '\xE9');
        i.Year = std::string(4, '\0');
        i.Comment = "Comment ";
        i.Genre = 79;
        i.Track = 200;
        i.Duration = 65535;
        i.FileLength = 0x7FFFFFFF;
        i.Version = 3;
        i.Layer = 2;
        i.SampleRate = 11025;
        i.BitRate = 160;
        i.Mode = 3;
        i.ErrorProtection = true;
        i.FrameLength = 2089;
        // Already UTF-8, unlike the tag texts above.
        i.FileName = "/m\xC3\xBCsic/\xE2\x99\xAB/a b.mp3";
        i.FileDate = 0x5A2C7000;
        i.VolumeLabel = "LABEL";
        i.Selected = 65535;
        a.FileDateTime = 45000.75;
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string templ(reinterpret_cast<const char*>(data), size);
    const std::string out = Record().FormatText(templ);
    // An invalid template proves nothing about its output, so only valid ones are judged.
    if (ValidUtf8(templ) && !ValidUtf8(out)) {
        std::fprintf(stderr, "expansion is not UTF-8\n");
        std::abort();
    }
    return 0;
}
