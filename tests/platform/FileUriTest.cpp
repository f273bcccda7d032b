/*
 * Turns file URIs, alone or in a dropped list, into local paths and checks both against expected
 * results. A single URI gives a path or nullopt, so a refusal is distinct from an empty path. The
 * list test expects lines that name no local file to drop out while the others keep their order.
 */
#include "platform/FileUri.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

using namespace platform;

TEST(FileUri, LocalPathsAndWhatIsRefused)
{
    struct Case { const char* name; std::string uri; std::optional<std::string> path; };
    // Only this machine is accepted as host: none given, localhost or its own name. %00 is
    // refused, since a path ends at its first zero byte.
    const Case cases[] = {
        {"plain", "file:///music/a.mp3", "/music/a.mp3"},
        {"escapes decoded", "file:///m/a%20b%25c.mp3", "/m/a b%c.mp3"},
        {"upper and lower hex", "file:///%c3%a9%C3%A9", "/\xc3\xa9\xc3\xa9"},
        {"bytes that are not UTF-8 kept", "file:///x/%FF%fe.mp3", "/x/\xff\xfe.mp3"},
        {"localhost", "file://localhost/a.mp3", "/a.mp3"},
        {"no authority", "file:/a.mp3", "/a.mp3"},
        {"scheme in capitals", "FILE:///a.mp3", "/a.mp3"},
        {"query and fragment dropped", "file:///a.mp3?x=1#y", "/a.mp3"},
        {"another host", "file://elsewhere.example/a.mp3", std::nullopt},
        {"another scheme", "http://host/a.mp3", std::nullopt},
        {"smb share", "smb://server/share/a.mp3", std::nullopt},
        {"relative", "file:a.mp3", std::nullopt},
        {"host only", "file://localhost", std::nullopt},
        {"cut escape", "file:///a%2", std::nullopt},
        {"bad escape", "file:///a%zz", std::nullopt},
        {"escaped zero byte", "file:///a%00b", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalPathOfFileUri(c.uri), c.path) << c.name;

    // gethostname may cut a long name without ending it; the zeroed array and the size less one
    // keep a terminator.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(LocalPathOfFileUri(std::string("file://") + host + "/a.mp3"), "/a.mp3") << "this machine's name";
}

TEST(FileUri, UriListLinesInOrder)
{
    // CRLF and a lone LF both end a line, and blanks around a URI are trimmed.
    const std::string list = "# dropped from a file manager\r\n"
                             "file:///m/one.mp3\r\n"
                             "\r\n"
                             "http://example.invalid/two.mp3\r\n"
                             "file:///m/folder\n"
                             "  file:///m/list.m3u  \r\n"
                             "file:///m/last%20one.mp3"; // no line end
    EXPECT_EQ(LocalPathsOfUriList(list),
              (std::vector<std::string>{"/m/one.mp3", "/m/folder", "/m/list.m3u", "/m/last one.mp3"}));
    EXPECT_TRUE(LocalPathsOfUriList("").empty());
    EXPECT_TRUE(LocalPathsOfUriList("\r\n#x\r\n").empty());
}
