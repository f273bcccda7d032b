// A dropped text/uri-list: any bytes. Every path it gives is absolute and
// holds no zero byte, and a path written back as a file URI (every byte
// percent-encoded) gives that path again.
#include "platform/FileUri.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : platform::LocalPathsOfUriList(text)) {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            std::abort();
        std::string uri = "file://";
        for (const char c : path) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
            uri += c == '/' ? std::string("/") : std::string(escape);
        }
        if (platform::LocalPathOfFileUri(uri) != path)
            std::abort();
    }
    return 0;
}
