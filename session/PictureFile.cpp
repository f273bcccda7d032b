/*
 * Moves pictures and texts between plain files and ID3v2 tags, giving each outcome as a text that
 * is empty on success. Both loaders go through one bounded read, which settles the file's kind and
 * size before its content is judged: by leading bytes for a picture, by a UTF-8 scan for a text.
 * Extraction runs the other way and writes the tag's pictures one by one under fresh names, built
 * from the type table and the MIME type. No state is kept between calls.
 */
#include "session/PictureFile.h"

#include "platform/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace session {

namespace {

// The index is the type number, so the order must not change: "front-cover" stands at index 3.
// Extracted files take their names from here too.
constexpr std::array<std::string_view, 21> kPictureTypes = {
    "other",           "file-icon",          "other-file-icon", "front-cover",      "back-cover",
    "leaflet",         "media",              "lead-artist",     "artist",           "conductor",
    "band",            "composer",           "lyricist",        "recording-location", "during-recording",
    "during-performance", "screen-capture",  "fish",            "illustration",     "band-logo",
    "publisher-logo",
};

// The whole of a regular file of 1 byte to MaxPictureBytes; the reason it
// is refused, or empty.
std::string ReadSmallFile(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG test below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return platform::IoErrorText(errno);
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    // Asked of the open descriptor, not the path, so kind and size belong to the file that is read
    // even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return platform::IoErrorText(errno);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (st.st_size == 0)
        return "the file is empty";
    if (static_cast<std::uint64_t>(st.st_size) > MaxPictureBytes)
        return "the file has " + std::to_string(st.st_size) + " bytes, more than the " +
               std::to_string(MaxPictureBytes >> 20) + " MiB a tag takes";
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // One read may give fewer bytes than asked for, so it goes on from `done` until the size found
    // above is reached.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return platform::IoErrorText(errno);
        // The file shrank after fstat; the resize below cuts off the part never filled.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes.empty() ? "the file is empty" : std::string();
}

// The byte offset of the first byte that is not valid UTF-8, or npos.
std::size_t FirstInvalidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
        // byte such as 0x80 matches no case and gives 0.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return i;
        // The mask keeps the lead byte's payload. For C3 A9, 0xFF >> 3 is 0x1F, which leaves 3;
        // the loop then makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The least code point for each length, indexed by `len`, refuses overlong forms: C0 80
        // decodes to 0, below 0x80. Surrogates and values above 0x10FFFF are refused as well.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

std::string_view Extension(std::string_view mime)
{
    if (mime == "image/jpeg" || mime == "image/jpg")
        return "jpg";
    if (mime == "image/png")
        return "png";
    if (mime == "image/gif")
        return "gif";
    return "bin";
}

} // namespace

// A number outside the table gives "picture", so extraction can still name the file. That word is
// not in the table: PictureType gives -1 for it.
std::string_view PictureTypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kPictureTypes.size()) ? kPictureTypes[static_cast<std::size_t>(type)]
                                                                      : std::string_view("picture");
}

int PictureType(std::string_view nameOrNumber)
{
    // The limit of two digits keeps stoi within range. "03" gives 3 and "21" gives -1; "003" falls
    // through to the names and gives -1.
    if (!nameOrNumber.empty() && nameOrNumber.size() <= 2 &&
        nameOrNumber.find_first_not_of("0123456789") == std::string_view::npos) {
        const int n = std::stoi(std::string(nameOrNumber));
        return n < static_cast<int>(kPictureTypes.size()) ? n : -1;
    }
    for (std::size_t i = 0; i < kPictureTypes.size(); ++i)
        if (kPictureTypes[i] == nameOrNumber)
            return static_cast<int>(i);
    return -1;
}

std::string LoadPicture(const std::string& path, int type, id3v2::TPicture& picture)
{
    std::string bytes;
    if (std::string e = ReadSmallFile(path, bytes); !e.empty())
        return e;
    static constexpr std::string_view kJpeg("\xFF\xD8\xFF", 3), kPng("\x89PNG\r\n\x1A\n", 8);
    std::string mime;
    // A file shorter than a signature compares unequal, so no length test is needed first.
    if (bytes.compare(0, kJpeg.size(), kJpeg) == 0)
        mime = "image/jpeg";
    else if (bytes.compare(0, kPng.size(), kPng) == 0)
        mime = "image/png";
    else
        return "not a JPEG or PNG image";
    picture = {type, mime, {}, std::move(bytes)};
    return {};
}

std::string LoadUtf8Text(const std::string& path, std::string& text)
{
    if (std::string e = ReadSmallFile(path, text); !e.empty())
        return e;
    // `text` already holds the file's bytes when this refuses them; the position counts from 0.
    if (const std::size_t bad = FirstInvalidUtf8(text); bad != std::string::npos)
        return "not valid UTF-8 (at byte " + std::to_string(bad) + ")";
    return {};
}

// Stops at the first failure; pictures written before it stay on disk and in `written`.
std::string ExtractPictures(const std::string& path, const std::string& folder, std::vector<std::string>& written)
{
    std::vector<id3v2::TPicture> pictures;
    if (std::string e = id3v2::ReadPictures(path, pictures); !e.empty())
        return e;
    for (const id3v2::TPicture& p : pictures) {
        int fd = -1;
        std::string name;
        for (int n = 1; fd < 0; ++n) {
            name = folder + "/" + std::string(PictureTypeName(p.Type)) + "-" + std::to_string(n) + "." +
                   std::string(Extension(p.Mime));
            // O_EXCL makes the test for a free name and the creation one step. Numbers start at 1
            // for each picture, so a second front cover finds "front-cover-1.jpg" taken and gets
            // 2.
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && errno != EEXIST)
                return path + ": " + name + ": " + platform::IoErrorText(errno);
        }
        std::size_t done = 0;
        int error = 0;
        while (done < p.Data.size() && error == 0) {
            const ssize_t n = ::write(fd, p.Data.data() + done, p.Data.size() - done);
            if (n < 0 && errno != EINTR)
                error = errno;
            else if (n > 0)
                done += static_cast<std::size_t>(n);
        }
        // Write errors the system reports late surface here, before the name counts as written.
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        ::close(fd);
        if (error != 0) {
            ::unlink(name.c_str());
            return path + ": " + name + ": " + platform::IoErrorText(error);
        }
        written.push_back(name);
    }
    return {};
}

} // namespace session
