// trackmill-tag [options] FILE...
// Sets the ID3v2 and ID3v1 tags of each file for scripts: fields given are
// set, fields not given keep what the file has. The files are written in
// groups synced together (id3v2/WriteGroup.h): in place where the change
// fits one page, otherwise the whole file replaced safely; the ID3v1 block
// alone is written in place. Exit status 1 names each file that could
// not be written (the others are done), 2 a wrong command line.
#include "id3v2/ID3v2Tag.h"
#include "id3v2/WriteGroup.h"
#include "platform/Charset.h"
#include "TagFields.h"
#include "TagRename.h"
#include "session/TagEdit.h"

#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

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
           "  --from-name PATTERN    set the fields PATTERN reads from each FILE's path instead, e.g.\n"
           "                         '%TR% - %A% - %T%' or '%A%/%ALB%/%TR% %T%' (a name it can read in\n"
           "                         more than one way is left out)\n"
           "  --case FIELD=title|sentence|lower|upper\n"
           "  --replace FIELD=FIND=REPLACEMENT [--regex]\n"
           "                         change the letter case of a field, or replace text in it\n"
           "                         (FIELD: title, artist, album, year, comment, track, genre or all,\n"
           "                         the text fields; --regex: FIND is an ICU regular expression)\n"
           "  --dry-run              with the four above: print each change a line, change nothing\n"
           "  --fat-safe             with --rename: names that Windows and FAT drives accept\n"
           "  --replace-with TEXT    with --rename: what \"/\" and other characters that cannot be\n"
           "                         in a name become (default \"-\")\n"
           "  -h, --help             show this help\n"
           "Every other frame of the ID3v2 tag is kept; a 2.2 tag is written as 2.3.\n";
}

struct Options {
    session::TTagEdits edits;
    session::TEditOptions write;
};

bool Digits(const std::string& s)
{
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// --genre: a name, or a number of the ID3v1 table (the frame takes its
// name; 255 is none; a number without a name sets the ID3v1 byte alone).
void SetGenre(session::TTagEdits& edits, const std::string& genre)
{
    if (!Digits(genre)) {
        edits.Genre = session::TFieldEdit::Set(genre);
        return;
    }
    const int n = std::stoi(genre);
    if (n == 255) {
        edits.Genre = session::TFieldEdit::Clear();
        return;
    }
    if (const std::string name = id3v2::GenreName(n); !name.empty())
        edits.Genre = session::TFieldEdit::Set(name);
    edits.GenreByte = static_cast<unsigned char>(n);
}

} // namespace

int main(int argc, char** argv)
{
    enum { oTitle = 1000, oArtist, oAlbum, oYear, oComment, oTrack, oGenre, oV2, oV2Version, oRemoveV1, oRemoveV2, oCharset,
           oRename, oDryRun, oFatSafe, oReplaceWith, oFromName, oCase, oReplace, oRegex };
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
        {"from-name", required_argument, nullptr, oFromName}, {"case", required_argument, nullptr, oCase},
        {"replace", required_argument, nullptr, oReplace}, {"regex", no_argument, nullptr, oRegex},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    bool removeV2 = false, v2Given = false;
    TTagRename rename;
    bool renameGiven = false, renameOptions = false, tagOptions = false, dryRun = false, regex = false;
    std::optional<TTagFields> fields; // --from-name, --case or --replace
    int batches = 0;
    auto fail = [](const std::string& message) {
        std::cerr << "trackmill-tag: " << message << '\n';
        return 2;
    };
    int opt;
    while ((opt = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1) {
        const std::string arg = optarg ? optarg : "";
        if (opt == oFatSafe || opt == oReplaceWith)
            renameOptions = true;
        else if (opt >= oTitle && opt <= oGenre)
            tagOptions = true;
        switch (opt) {
        case oRename: renameGiven = true; ++batches; rename.Pattern = arg; break;
        case oDryRun: dryRun = true; break;
        case oFromName: fields = {TTagFields::TKind::FromName, arg}; ++batches; break;
        case oCase: fields = {TTagFields::TKind::Case, arg}; ++batches; break;
        case oReplace: fields = {TTagFields::TKind::Replace, arg}; ++batches; break;
        case oRegex: regex = true; break;
        case oFatSafe: rename.FatSafe = true; break;
        case oReplaceWith: rename.ReplaceWith = arg; break;
        case oTitle: o.edits.Title = session::TFieldEdit::Set(arg); break;
        case oArtist: o.edits.Artist = session::TFieldEdit::Set(arg); break;
        case oAlbum: o.edits.Album = session::TFieldEdit::Set(arg); break;
        case oYear: o.edits.Year = session::TFieldEdit::Set(arg); break;
        case oComment: o.edits.Comment = session::TFieldEdit::Set(arg); break;
        case oTrack:
            o.edits.Track = session::TFieldEdit::Set(arg);
            if (!session::ValidTrack(o.edits.Track))
                return fail("--track: not a track number (N or N/TOTAL): " + arg);
            break;
        case oGenre:
            if (Digits(arg) && std::stoi(arg) > 255)
                return fail("--genre: a genre number is 0 to 255: " + arg);
            SetGenre(o.edits, arg);
            break;
        case oV2:
            v2Given = true;
            if (arg == "update")
                o.write.V2 = id3v2::TV2Action::Update;
            else if (arg == "create")
                o.write.V2 = id3v2::TV2Action::Create;
            else if (arg == "none")
                o.write.V2 = id3v2::TV2Action::Keep;
            else
                return fail("--v2: update, create or none, not " + arg);
            break;
        case oV2Version:
            if (arg == "2.3")
                o.write.NewVersion = 3;
            else if (arg == "2.4")
                o.write.NewVersion = 4;
            else
                return fail("--v2-version: 2.3 or 2.4, not " + arg);
            break;
        case oRemoveV1: o.write.V1 = session::TV1Rule::Remove; break;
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
        return fail("--fat-safe and --replace-with go with --rename");
    if (dryRun && batches == 0)
        return fail("--dry-run goes with --rename, --from-name, --case or --replace");
    if (regex && (!fields || fields->Kind != TTagFields::TKind::Replace))
        return fail("--regex goes with --replace");
    if (batches > 1)
        return fail("only one of --rename, --from-name, --case and --replace at a time");
    if (fields) {
        if (tagOptions)
            return fail("--from-name, --case and --replace cannot be combined with options that set fields");
        fields->Regex = regex;
        fields->DryRun = dryRun;
        if (const std::string refusal = TagFieldsRefusal(*fields); !refusal.empty())
            return fail(refusal);
        if (removeV2)
            return fail("--remove-v2 cannot be combined with --from-name, --case or --replace");
        if (optind >= argc) {
            Usage(std::cerr);
            return 2;
        }
        return RunTagFields(*fields, o.write, std::vector<std::string>(argv + optind, argv + argc), std::cout,
                            std::cerr);
    }
    if (renameGiven) {
        rename.DryRun = dryRun;
        if (tagOptions || v2Given || removeV2 || o.write.V1 != session::TEditOptions{}.V1)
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
        o.write.V2 = id3v2::TV2Action::Remove;
    }
    if (optind >= argc) {
        Usage(std::cerr);
        return 2;
    }
    int status = 0;
    auto report = [&](const std::string& error) {
        if (error.empty())
            return;
        std::cerr << "trackmill-tag: " << error << '\n';
        status = 1;
    };
    {
        // The files are written in groups synced together (id3v2/WriteGroup.h).
        id3v2::TWriteGroup group([&](const std::string&, const std::string& error) { report(error); });
        for (int k = optind; k < argc; ++k)
            report(session::WriteTagEdit(argv[k], o.edits, o.write, group));
    }
    return status;
}
