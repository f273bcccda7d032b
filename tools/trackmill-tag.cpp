// trackmill-tag [options] FILE...
// Sets the ID3v2 and ID3v1 tags of each file for scripts: fields given are
// set, fields not given keep what the file has. A write that changes the
// ID3v2 tag replaces the whole file safely (id3v2/ID3v2Tag.h); the ID3v1
// block alone is written in place. Exit status 1 names each file that could
// not be written (the others are done), 2 a wrong command line.
#include "id3v2/ID3v2Tag.h"
#include "mpegaudio/ID3v1.h"
#include "mpegaudio/MPEGInfo.h"
#include "platform/File.h"
#include "platform/ID3v1Block.h"
#include "platform/Charset.h"
#include "TagRename.h"

#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

using platform::id3v1::TBlock;

void Usage(std::ostream& out)
{
    out << "Usage: trackmill-tag [OPTION]... FILE...\n"
           "Sets the ID3v2 and ID3v1 tags of each FILE; fields not given keep what the file has.\n"
           "  --title T, --artist A, --album A, --year Y, --comment C\n"
           "  --track N              track number (N or N/TOTAL)\n"
           "  --genre NAME|NUMBER    genre by name or by its ID3v1 number (0-255)\n"
           "  --v2 update|create|none\n"
           "                         update: set the frames of an existing ID3v2 tag (default);\n"
           "                         create: also give files without one a new tag;\n"
           "                         none: leave the ID3v2 tag alone\n"
           "  --v2-version 2.3|2.4   version of a created tag (2.3 UTF-16 by default, 2.4 UTF-8)\n"
           "  --remove-v1            remove the ID3v1 block instead of writing it\n"
           "  --remove-v2            remove the ID3v2 tag\n"
           "  --v1-charset NAME      character set of ID3v1 texts (default Windows-1252):\n"
           "                         " << platform::TagCharsetNames() << "\n"
           "  --rename PATTERN       rename each FILE by PATTERN instead, e.g.\n"
           "                         '%TR,R,2,0% - %A% - %T%' or '%A%/%ALB%/%TR,R,2,0% %T%'\n"
           "                         (a \"/\" of the pattern makes folders under the file's folder;\n"
           "                         the extension stays; an existing file is never replaced)\n"
           "  --dry-run              with --rename: print OLD -> NEW a line, change nothing\n"
           "  --fat-safe             with --rename: names that Windows and FAT drives accept\n"
           "  --replace-with TEXT    with --rename: what \"/\" and other characters that cannot be\n"
           "                         in a name become (default \"-\")\n"
           "  -h, --help             show this help\n"
           "Every other frame of the ID3v2 tag is kept; a 2.2 tag is written as 2.3.\n";
}

struct Options {
    std::optional<std::string> title, artist, album, year, comment, track, genre;
    id3v2::TV2Action v2 = id3v2::TV2Action::Update;
    int version = 3;
    bool removeV1 = false;
};

bool Digits(const std::string& s)
{
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// "3" or "3/12": the number before the slash.
std::optional<int> TrackNumber(const std::string& track)
{
    const std::string number = track.substr(0, track.find('/'));
    if (!Digits(number))
        return std::nullopt;
    return std::stoi(number);
}

// A text for a v1 field: bytes of the ID3v1 character set, cut to the field
// before a character that does not fit whole.
std::string V1Text(const std::string& utf8, std::size_t size) { return platform::Utf8ToTag(utf8, size); }
std::string V1Comment(const std::string& utf8) { return platform::Utf8ToTagComment(utf8); }

std::string FromV1(std::string_view bytes) { return platform::TagToUtf8(platform::UpToFirstZero(bytes)); }

// The ID3v1 record the file gets: its own block's fields, else those of its
// ID3v2 tag, then the fields given.
TBlock NewV1(const Options& o, const std::optional<TBlock>& old,
                                     const id3v2::TID3v2Tag& v2)
{
    mpegaudio::TMPEGInfo info;
    info.Genre = 255;
    if (old) {
        mpegaudio::DecodeTagBlock(old->data(), info);
    } else if (v2.Version) {
        info.Title = V1Text(v2.Title, 30);
        info.Artist = V1Text(v2.Artist, 30);
        info.Album = V1Text(v2.Album, 30);
        info.Year = V1Text(v2.Year, 4);
        info.Comment = V1Comment(v2.Comment);
        if (auto n = TrackNumber(v2.Track); n && *n <= 255)
            info.Track = static_cast<std::uint8_t>(*n);
        if (int g = id3v2::GenreNumber(v2.Genre); g >= 0)
            info.Genre = static_cast<std::uint8_t>(g);
    }
    if (o.title)
        info.Title = V1Text(*o.title, 30);
    if (o.artist)
        info.Artist = V1Text(*o.artist, 30);
    if (o.album)
        info.Album = V1Text(*o.album, 30);
    if (o.year)
        info.Year = V1Text(*o.year, 4);
    if (o.comment)
        info.Comment = V1Comment(*o.comment);
    if (o.track) {
        const auto n = TrackNumber(*o.track);
        info.Track = n && *n <= 255 ? static_cast<std::uint8_t>(*n) : 0;
    }
    if (o.genre) {
        if (Digits(*o.genre))
            info.Genre = static_cast<std::uint8_t>(std::stoi(*o.genre));
        else {
            const int g = id3v2::GenreNumber(*o.genre);
            info.Genre = g >= 0 ? static_cast<std::uint8_t>(g) : 255;
        }
    }
    TBlock block{};
    mpegaudio::EncodeTagBlock(info, block.data());
    return block;
}

// The ID3v2 value of --genre: a number becomes its name; 255 (none)
// removes the frame; a number without a name leaves the frame alone.
std::optional<std::string> V2Genre(const std::string& genre)
{
    if (!Digits(genre))
        return genre;
    const int n = std::stoi(genre);
    if (n == 255)
        return std::string();
    const std::string name = id3v2::GenreName(n);
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

std::string TagFile(const std::string& path, const Options& o)
{
    id3v2::TID3v2Tag v2;
    if (std::string e = id3v2::ReadID3v2(path, v2); !e.empty())
        return e;
    const auto oldV1 = platform::id3v1::ReadBlockAtEnd(path);

    id3v2::TTagWrite w;
    w.V2 = o.v2;
    w.NewVersion = o.version;
    w.Title = o.title;
    w.Artist = o.artist;
    w.Album = o.album;
    w.Year = o.year;
    w.Comment = o.comment;
    w.Track = o.track;
    if (o.genre)
        w.Genre = V2Genre(*o.genre);
    // A new ID3v2 tag starts from what the ID3v1 block holds.
    if (o.v2 == id3v2::TV2Action::Create && !v2.Version && oldV1) {
        mpegaudio::TMPEGInfo info;
        mpegaudio::DecodeTagBlock(oldV1->data(), info);
        auto fill = [](std::optional<std::string>& field, std::string value) {
            if (!field && !value.empty())
                field = std::move(value);
        };
        fill(w.Title, FromV1(info.Title));
        fill(w.Artist, FromV1(info.Artist));
        fill(w.Album, FromV1(info.Album));
        fill(w.Year, FromV1(info.Year));
        fill(w.Comment, FromV1(info.Comment));
        // ID3v1.1: a track number stands after a zero byte ending the comment.
        constexpr std::size_t track = platform::id3v1::TrackOffset;
        if ((*oldV1)[track - 1] == 0 && (*oldV1)[track] != 0)
            fill(w.Track, std::to_string((*oldV1)[track]));
        fill(w.Genre, id3v2::GenreName(info.Genre));
    }
    if (o.removeV1) {
        w.V1 = id3v2::TV1Action::Remove;
    } else {
        w.V1 = id3v2::TV1Action::Set;
        w.V1Block = NewV1(o, oldV1, v2);
    }
    return id3v2::WriteTags(path, w);
}

} // namespace

int main(int argc, char** argv)
{
    enum { oTitle = 1000, oArtist, oAlbum, oYear, oComment, oTrack, oGenre, oV2, oV2Version, oRemoveV1, oRemoveV2, oCharset,
           oRename, oDryRun, oFatSafe, oReplaceWith };
    static const option longOptions[] = {
        {"title", required_argument, nullptr, oTitle},     {"artist", required_argument, nullptr, oArtist},
        {"album", required_argument, nullptr, oAlbum},     {"year", required_argument, nullptr, oYear},
        {"comment", required_argument, nullptr, oComment}, {"track", required_argument, nullptr, oTrack},
        {"genre", required_argument, nullptr, oGenre},     {"v2", required_argument, nullptr, oV2},
        {"v2-version", required_argument, nullptr, oV2Version},
        {"remove-v1", no_argument, nullptr, oRemoveV1},    {"remove-v2", no_argument, nullptr, oRemoveV2},
        {"v1-charset", required_argument, nullptr, oCharset}, {"help", no_argument, nullptr, 'h'},
        {"rename", required_argument, nullptr, oRename},   {"dry-run", no_argument, nullptr, oDryRun},
        {"fat-safe", no_argument, nullptr, oFatSafe},      {"replace-with", required_argument, nullptr, oReplaceWith},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    bool removeV2 = false, v2Given = false;
    TTagRename rename;
    bool renameGiven = false, renameOptions = false, tagOptions = false;
    auto fail = [](const std::string& message) {
        std::cerr << "trackmill-tag: " << message << '\n';
        return 2;
    };
    int opt;
    while ((opt = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1) {
        const std::string arg = optarg ? optarg : "";
        if (opt == oDryRun || opt == oFatSafe || opt == oReplaceWith)
            renameOptions = true;
        else if (opt != oRename && opt != oCharset && opt != 'h' && opt != '?')
            tagOptions = true;
        switch (opt) {
        case oRename: renameGiven = true; rename.Pattern = arg; break;
        case oDryRun: rename.DryRun = true; break;
        case oFatSafe: rename.FatSafe = true; break;
        case oReplaceWith: rename.ReplaceWith = arg; break;
        case oTitle: o.title = arg; break;
        case oArtist: o.artist = arg; break;
        case oAlbum: o.album = arg; break;
        case oYear: o.year = arg; break;
        case oComment: o.comment = arg; break;
        case oTrack:
            if (!arg.empty() && !TrackNumber(arg))
                return fail("--track: not a track number: " + arg);
            o.track = arg;
            break;
        case oGenre:
            if (Digits(arg) && std::stoi(arg) > 255)
                return fail("--genre: a genre number is 0 to 255: " + arg);
            o.genre = arg;
            break;
        case oV2:
            v2Given = true;
            if (arg == "update")
                o.v2 = id3v2::TV2Action::Update;
            else if (arg == "create")
                o.v2 = id3v2::TV2Action::Create;
            else if (arg == "none")
                o.v2 = id3v2::TV2Action::Keep;
            else
                return fail("--v2: update, create or none, not " + arg);
            break;
        case oV2Version:
            if (arg == "2.3")
                o.version = 3;
            else if (arg == "2.4")
                o.version = 4;
            else
                return fail("--v2-version: 2.3 or 2.4, not " + arg);
            break;
        case oRemoveV1: o.removeV1 = true; break;
        case oRemoveV2: removeV2 = true; break;
        case oCharset:
            if (const int set = platform::FindTagCharset(arg); set >= 0)
                platform::SetTagCharset(set);
            else
                return fail("--v1-charset: not one of " + platform::TagCharsetNames() + ": " + arg);
            break;
        case 'h':
            Usage(std::cout);
            return 0;
        default:
            Usage(std::cerr);
            return 2;
        }
    }
    if (renameOptions && !renameGiven)
        return fail("--dry-run, --fat-safe and --replace-with go with --rename");
    if (renameGiven) {
        if (tagOptions)
            return fail("--rename cannot be combined with options that set tags");
        if (const std::string refusal = TagRenameRefusal(rename); !refusal.empty())
            return fail(refusal);
        if (optind >= argc) {
            Usage(std::cerr);
            return 2;
        }
        return RunTagRename(rename, std::vector<std::string>(argv + optind, argv + argc), std::cout, std::cerr);
    }
    if (removeV2) {
        if (v2Given)
            return fail("--remove-v2 and --v2 cannot be combined");
        o.v2 = id3v2::TV2Action::Remove;
    }
    if (optind >= argc) {
        Usage(std::cerr);
        return 2;
    }
    int status = 0;
    for (int k = optind; k < argc; ++k) {
        if (std::string e = TagFile(argv[k], o); !e.empty()) {
            std::cerr << "trackmill-tag: " << e << '\n';
            status = 1;
        }
    }
    return status;
}
