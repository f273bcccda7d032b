// BuildMasks and matching on arbitrary text: the first line is a FileMask,
// every further line a name matched against it.
#include "filescan/FilesScn.h"

#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto eol = text.find('\n');
    const std::string_view fileMask = text.substr(0, eol);
    std::string_view names = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    try {
        const auto masks = filescan::BuildMasks(fileMask);
        while (!names.empty()) {
            const auto end = names.find('\n');
            const std::string_view name = names.substr(0, end);
            for (const auto& m : masks) {
                const bool match = m.Matches(name);
                // A mask with a '*' appended still matches what it matched.
                if (match && !filescan::TMask(m.Mask().Text() + "*").Matches(name))
                    std::abort();
            }
            names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
        }
    } catch (const platform::EMaskError&) {
    }
    return 0;
}
