// trackmill-tag [options] FILE...
// Sets the ID3v2 and ID3v1 tags of each file for scripts through the tag
// edit of session/ (session/TagEdit.h): fields given are set, fields not
// given keep what the file has. The files are written in groups synced
// together (id3v2/WriteGroup.h): in place where the change fits one page,
// otherwise the whole file replaced safely; the ID3v1 block alone is written
// in place. Every value is checked before any file is touched: a bad one
// exits 2 with the reason and writes nothing. Exit status 1 names each file
// that could not be written (the others are done).
#include "id3v2/ID3v2Tag.h"
#include "id3v2/WriteGroup.h"
#include "platform/Charset.h"
#include "session/NumberPair.h"
#include "session/PictureFile.h"
#include "TagFields.h"
#include "TagRename.h"
#include "session/TagEdit.h"

#include <getopt.h>

#include <set>
#include <sys/stat.h>

#include <iostream>
#include <optional>
#include <string>

namespace {

// The caller picks the stream: standard output with exit status 0 for --help, standard error with
// status 2 for a command line that cannot be used.
void Usage(std::ostream& out)
{
    // The character set names come from the platform code, so that list follows it. The rest of
    // the text is kept by hand and has to be changed together with the option table and the switch
    // in main.
    out << "Usage: trackmill-tag [OPTION]... FILE...\n"
           "Sets the ID3v2 and ID3v1 tags of each FILE; fields not given keep what the file has.\n"
           "  --title T, --artist A, --album A, --year Y, --comment C\n"
           "  --track N[/TOTAL]      track number (and total)\n"
           "  --disc N[/TOTAL]       disc number (and total), TPOS\n"
           "  --album-artist A       TPE2\n"
           "  --composer C           TCOM\n"
           "  --genre NAME|NUMBER    genre by name or by its ID3v1 number (0-255)\n"
           "  --lyrics TEXT          the first USLT frame (its language and description kept)\n"
           "  --lyrics-file FILE     the same from a UTF-8 file\n"
           "  --picture FILE         the front cover (JPEG or PNG, at most 16 MiB); it replaces the\n"
           "                         first picture of its type, no other\n"
           "  --picture-type TYPE    the type of --picture: a number 0-20 or a name (front-cover,\n"
           "                         back-cover, artist, media, leaflet, other, ...)\n"
           "  --remove-pictures      remove every picture (before --picture is added)\n"
           "  --extract-pictures DIR write each picture to DIR as TYPE-N.jpg/.png, never replacing a file\n"
           "  --frame ID=VALUE       any text frame (TCOP=...), or TXXX:DESCRIPTION=VALUE; an empty\n"
           "                         value removes it\n"
           "  --list                 print every frame: ID[:DESCRIPTION]=VALUE, or binary, N bytes\n"
           "  --convert 2.3|2.4      write the ID3v2 tag in that version; with frames the version\n"
           "                         cannot hold nothing is written unless --force drops them\n"
           "  --copy v1-to-v2|v2-to-v1\n"
           "                         copy every field one tag holds into the other\n"
           "  --v1 auto|update|create|none\n"
           "                         auto (default): a file with an ID3v1 block keeps it up to date,\n"
           "                         one with an ID3v2 tag alone gets none, one with neither gets one;\n"
           "                         update: only an existing block; create: always; none: leave it\n"
           "  --v2 update|create|none\n"
           "                         update: set the frames of an existing ID3v2 tag (default);\n"
           "                         create: also give files without one a new tag;\n"
           "                         none: leave the ID3v2 tag alone\n"
           "  --v2-version 2.3|2.4   version of a created tag (2.3 UTF-16 by default, 2.4 UTF-8)\n"
           "  --remove-v1            remove the ID3v1 block\n"
           "  --remove-v2            remove the ID3v2 tag\n"
           "  --keep-mtime           give each file back its modification time after the write\n"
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

// What the command line asks for when tags are edited directly. The parsing loop and the checks
// after it fill this in, and no file's tag is changed until both are through.
struct Options {
    session::TTagEdits edits;
    // How to write rather than what: rules for each tag, version of a new tag, modification time.
    // The field batches get it as well, through RunTagFields.
    session::TEditOptions write;
    bool writes = false; // something to write (besides --list and --extract-pictures)
    bool list = false;
    // An existing folder, checked while parsing; empty means that no pictures are extracted.
    std::string extractTo;
};

// True for one to nine decimal digits, without sign or spaces.
bool Digits(const std::string& s)
{
    // The limit of nine keeps std::stoi from throwing at the callers: the largest text let
    // through, 999999999, still fits a 32-bit int.
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// --genre: a name, or a number of the ID3v1 table (the frame takes its
// name; 255 is none; a number without a name sets the ID3v1 byte alone).
void SetGenre(session::TTagEdits& edits, const std::string& genre)
{
    // Anything that is not a plain number is taken as a genre name, just as it was typed.
    if (!Digits(genre)) {
        edits.Genre = session::TFieldEdit::Set(genre);
        return;
    }
    // main has already refused numbers above 255, so n is 0 to 255 here and the cast to a byte
    // below loses nothing.
    const int n = std::stoi(genre);
    if (n == 255) {
        edits.Genre = session::TFieldEdit::Clear();
        return;
    }
    // For 17 the edit gets both the name, Rock in the ID3v1 table, and the byte 17. When the name
    // is empty, Genre is left as it was, so that no empty text is set as the genre.
    if (const std::string name = id3v2::GenreName(n); !name.empty())
        edits.Genre = session::TFieldEdit::Set(name);
    edits.GenreByte = static_cast<unsigned char>(n);
}

// --frame ID=VALUE: the reason it is refused, or empty.
std::string AddFrame(session::TTagEdits& edits, const std::string& arg)
{
    // The first "=" separates key and value, so a value may hold more of them: TXXX:MOOD=a=b gives
    // the key TXXX:MOOD and the value a=b. A description therefore cannot contain "=".
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos)
        return "not ID=VALUE: " + arg;
    // id is the part before any description. substr accepts a key shorter than four characters;
    // the length test on the next line then refuses it.
    const std::string key = arg.substr(0, eq), id = key.substr(0, 4);
    const bool fourCapitals = key.size() >= 4 && id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
    // After the four characters only a colon may follow: TCOP and TXXX:MOOD pass, TCOPY and tcop
    // do not. This test has to come first, as the ones below rely on id having four characters.
    if (!fourCapitals || (key.size() > 4 && key[4] != ':'))
        return "a frame ID is four capitals and digits: " + key;
    if (id[0] != 'T')
        return "only text frames (T...) can be set: " + key;
    if (id == "TXXX" && key.size() == 4)
        return "a TXXX frame is named by its description: TXXX:DESCRIPTION=VALUE";
    if (id != "TXXX" && key.size() > 4)
        return "only TXXX frames have a description: " + key;
    // The whole key is stored, description included. Repeated --frame options are appended in the
    // order given, and an empty value is kept because it stands for removing the frame.
    edits.Frames.emplace_back(key, arg.substr(eq + 1));
    return {};
}

// Returns the exit status for a bad command line, so that main can report and leave in one
// statement.
int Fail(const std::string& message)
{
    std::cerr << "trackmill-tag: " << message << '\n';
    return 2;
}

// Prints the file's frames.
std::string List(const std::string& path)
{
    // Stays 0 when the file has no ID3v2 tag, which is printed as such and is not an error.
    int version = 0;
    std::vector<id3v2::TFrameEntry> frames;
    // An error goes back to main before anything is printed, so a file that cannot be read leaves
    // no half listing on standard output.
    if (std::string e = id3v2::ListFrames(path, version, frames); !e.empty())
        return e;
    // For a file a.mp3 with a 2.3 tag the line reads "a.mp3: ID3v2.3". Names and values are
    // escaped here whether standard output is a terminal or a pipe.
    std::cout << platform::EscapeForTerminal(path) << ": "
              << (version ? "ID3v2." + std::to_string(version) : std::string("no ID3v2 tag")) << '\n';
    for (const id3v2::TFrameEntry& f : frames) {
        std::cout << platform::EscapeForTerminal(f.Id);
        // The colon is printed only with a description, which gives the same ID:DESCRIPTION=VALUE
        // form that --frame takes.
        if (!f.Description.empty())
            std::cout << ':' << platform::EscapeForTerminal(f.Description);
        std::cout << '=';
        // A negative Binary marks a text frame; zero or more is the byte count of a binary one, so
        // an empty binary frame is printed as 0 bytes.
        if (f.Binary >= 0)
            std::cout << "binary, " << f.Binary << " bytes";
        else
            std::cout << platform::EscapeForTerminal(f.Value);
        std::cout << '\n';
    }
    return {};
}

} // namespace

// Parses the whole command line, checks which options go together, then takes one of three ways: a
// field batch, a rename, or the direct tag edit with extraction and listing around it. Returns 2
// for a command line that is refused, 1 when some file failed, and 0 otherwise.
int main(int argc, char** argv)
{
    // Starting at 1000 keeps the values apart from the characters getopt_long returns, such as 'h'
    // and '?'. The order matters too: the parsing loop tests ranges of these values, so a new
    // option has to be placed by whether it counts as a tag option.
    enum {
        oTitle = 1000, oArtist, oAlbum, oYear, oComment, oTrack, oGenre, oV2, oV2Version, oRemoveV1, oRemoveV2,
        oCharset, oRename, oDryRun, oFatSafe, oReplaceWith, oFromName, oCase, oReplace, oRegex,
        oAlbumArtist, oDisc, oComposer, oLyrics, oLyricsFile, oPicture, oPictureType, oRemovePictures,
        oExtract, oFrame, oList, oConvert, oForce, oCopy, oV1, oKeepMtime,
    };
    // getopt_long finds the end of the table by the row of zeros, which has to stay last.
    static const option longOptions[] = {
        {"title", required_argument, nullptr, oTitle},     {"artist", required_argument, nullptr, oArtist},
        {"album", required_argument, nullptr, oAlbum},     {"year", required_argument, nullptr, oYear},
        {"comment", required_argument, nullptr, oComment}, {"track", required_argument, nullptr, oTrack},
        {"genre", required_argument, nullptr, oGenre},     {"v2", required_argument, nullptr, oV2},
        {"v2-version", required_argument, nullptr, oV2Version},
        {"remove-v1", no_argument, nullptr, oRemoveV1},    {"remove-v2", no_argument, nullptr, oRemoveV2},
        {"v1-charset", required_argument, nullptr, oCharset},
        {"album-artist", required_argument, nullptr, oAlbumArtist}, {"disc", required_argument, nullptr, oDisc},
        {"composer", required_argument, nullptr, oComposer}, {"lyrics", required_argument, nullptr, oLyrics},
        {"lyrics-file", required_argument, nullptr, oLyricsFile}, {"picture", required_argument, nullptr, oPicture},
        {"picture-type", required_argument, nullptr, oPictureType},
        {"remove-pictures", no_argument, nullptr, oRemovePictures},
        {"extract-pictures", required_argument, nullptr, oExtract}, {"frame", required_argument, nullptr, oFrame},
        {"list", no_argument, nullptr, oList},             {"convert", required_argument, nullptr, oConvert},
        {"force", no_argument, nullptr, oForce},           {"copy", required_argument, nullptr, oCopy},
        {"v1", required_argument, nullptr, oV1},           {"keep-mtime", no_argument, nullptr, oKeepMtime},
        {"rename", required_argument, nullptr, oRename},   {"dry-run", no_argument, nullptr, oDryRun},
        {"fat-safe", no_argument, nullptr, oFatSafe},      {"replace-with", required_argument, nullptr, oReplaceWith},
        {"from-name", required_argument, nullptr, oFromName}, {"case", required_argument, nullptr, oCase},
        {"replace", required_argument, nullptr, oReplace}, {"regex", no_argument, nullptr, oRegex},
        {"help", no_argument, nullptr, 'h'},               {nullptr, 0, nullptr, 0},
    };
    Options o;
    // The removals and the "given" flags are only noted while parsing and compared afterwards, so
    // a conflict is found in whichever order the options came.
    bool removeV2 = false, v2Given = false, removeV1 = false, v1Given = false, force = false;
    // Only the path is kept at first; the image is loaded after parsing, because --picture-type
    // may come after --picture.
    std::optional<std::string> picture;
    // 3 is the front cover in the ID3v2 list of picture types.
    int pictureType = 3;
    bool pictureTypeGiven = false;
    using session::TFieldEdit;
    TTagRename rename;
    bool renameGiven = false, renameOptions = false, tagOptions = false, dryRun = false, regex = false;
    std::optional<TTagFields> fields; // --from-name, --case or --replace
    // Counts each use of --rename, --from-name, --case and --replace, repeats included.
    int batches = 0;
    auto fail = [](const std::string& message) {
        std::cerr << "trackmill-tag: " << message << '\n';
        return 2;
    };
    int opt;
    // By default glibc moves file names behind the options, so after the loop argv holds only
    // files from optind on. When a single-valued option is repeated, the last one wins.
    while ((opt = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1) {
        // optarg is null for options without an argument, and a std::string must not be built from
        // null.
        const std::string arg = optarg ? optarg : "";
        if (opt == oFatSafe || opt == oReplaceWith)
            renameOptions = true;
        else if ((opt >= oTitle && opt <= oGenre) || (opt >= oAlbumArtist && opt <= oKeepMtime))
            tagOptions = true;
        switch (opt) {
        case oRename: renameGiven = true; ++batches; rename.Pattern = arg; break;
        case oDryRun: dryRun = true; break;
        // This assigns a whole new TTagFields with Regex and DryRun false, so those two are kept
        // in variables of their own and copied in after the loop. Thus --regex works before
        // --replace as well as after it.
        case oFromName: fields = {TTagFields::TKind::FromName, arg}; ++batches; break;
        case oCase: fields = {TTagFields::TKind::Case, arg}; ++batches; break;
        case oReplace: fields = {TTagFields::TKind::Replace, arg}; ++batches; break;
        case oRegex: regex = true; break;
        case oFatSafe: rename.FatSafe = true; break;
        case oReplaceWith: rename.ReplaceWith = arg; break;
        case oTitle: o.edits.Title = TFieldEdit::Set(arg); break;
        case oArtist: o.edits.Artist = TFieldEdit::Set(arg); break;
        case oAlbum: o.edits.Album = TFieldEdit::Set(arg); break;
        case oYear: o.edits.Year = TFieldEdit::Set(arg); break;
        case oComment: o.edits.Comment = TFieldEdit::Set(arg); break;
        case oAlbumArtist: o.edits.AlbumArtist = TFieldEdit::Set(arg); break;
        case oComposer: o.edits.Composer = TFieldEdit::Set(arg); break;
        case oLyrics: o.edits.Lyrics = TFieldEdit::Set(arg); break;
        case oTrack:
            o.edits.Track = TFieldEdit::Set(arg);
            // Checked at once, so that a bad number ends the run before any file is written.
            if (!session::ValidTrack(o.edits.Track))
                return Fail("--track: not a track number (N or N/TOTAL, neither 0): " + arg);
            break;
        case oDisc:
            o.edits.Disc = TFieldEdit::Set(arg);
            // A disc number has the same N or N/TOTAL form, so the track check serves for it too.
            if (!session::ValidTrack(o.edits.Disc))
                return Fail("--disc: not a disc number (N or N/TOTAL, neither 0): " + arg);
            break;
        case oGenre:
            // Digits has to be tested first, as std::stoi would throw on a name. 255 passes and
            // later clears the genre; 256 is refused.
            if (Digits(arg) && std::stoi(arg) > 255)
                return Fail("--genre: a genre number is 0 to 255: " + arg);
            SetGenre(o.edits, arg);
            break;
        case oLyricsFile: {
            std::string text;
            // The text is read here, once for all files. It fills the same edit as --lyrics, so of
            // the two options the later one counts.
            if (std::string e = session::LoadUtf8Text(arg, text); !e.empty())
                return Fail("--lyrics-file: " + arg + ": " + e);
            o.edits.Lyrics = TFieldEdit::Set(text);
            break;
        }
        case oPicture: picture = arg; break;
        case oPictureType:
            pictureType = session::PictureType(arg);
            pictureTypeGiven = true;
            // PictureType gives a negative number for a name or number it does not know.
            if (pictureType < 0)
                return Fail("--picture-type: not a picture type (0-20, front-cover, back-cover, ...): " + arg);
            break;
        case oRemovePictures: o.edits.RemovePictures = true; break;
        case oExtract: {
            struct stat st {};
            // The folder has to exist already; stat follows symbolic links, so a link to a folder
            // is accepted.
            if (::stat(arg.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return Fail("--extract-pictures: not a folder: " + arg);
            o.extractTo = arg;
            break;
        }
        case oFrame:
            // AddFrame adds to the edits only when it returns an empty reason.
            if (std::string e = AddFrame(o.edits, arg); !e.empty())
                return Fail("--frame: " + e);
            break;
        case oList: o.list = true; break;
        case oConvert:
            // The edit holds just the digit after "2."; zero, tested after the loop, means no
            // conversion.
            if (arg == "2.3")
                o.edits.ConvertTo = 3;
            else if (arg == "2.4")
                o.edits.ConvertTo = 4;
            else
                return Fail("--convert: 2.3 or 2.4, not " + arg);
            break;
        case oForce: force = true; break;
        case oCopy:
            if (arg == "v1-to-v2")
                o.edits.Copy = session::TCopy::V1ToV2;
            else if (arg == "v2-to-v1")
                o.edits.Copy = session::TCopy::V2ToV1;
            else
                return Fail("--copy: v1-to-v2 or v2-to-v1, not " + arg);
            break;
        case oV1:
            v1Given = true;
            if (arg == "auto")
                o.write.V1 = session::TV1Rule::Auto;
            else if (arg == "update")
                o.write.V1 = session::TV1Rule::Update;
            else if (arg == "create")
                o.write.V1 = session::TV1Rule::Create;
            else if (arg == "none")
                o.write.V1 = session::TV1Rule::Keep;
            else
                return Fail("--v1: auto, update, create or none, not " + arg);
            break;
        case oKeepMtime: o.write.KeepModificationTime = true; break;
        case oV2:
            v2Given = true;
            if (arg == "update")
                o.write.V2 = id3v2::TV2Action::Update;
            else if (arg == "create")
                o.write.V2 = id3v2::TV2Action::Create;
            else if (arg == "none")
                o.write.V2 = id3v2::TV2Action::Keep;
            else
                return Fail("--v2: update, create or none, not " + arg);
            break;
        case oV2Version:
            if (arg == "2.3")
                o.write.NewVersion = 3;
            else if (arg == "2.4")
                o.write.NewVersion = 4;
            else
                return Fail("--v2-version: 2.3 or 2.4, not " + arg);
            break;
        case oRemoveV1: removeV1 = true; break;
        case oRemoveV2: removeV2 = true; break;
        case oCharset:
            // Takes effect during parsing, before any file's tags are read, so its place on the
            // command line does not matter for them.
            if (const int set = platform::FindTagCharset(arg); set >= 0)
                platform::SetTagCharset(set);
            else
                return Fail("--v1-charset: not one of " + platform::TagCharsetNames() + ": " + arg);
            break;
        // Help ends the run at once: options after it are not looked at, and files are not
        // touched.
        case 'h':
            Usage(std::cout);
            return 0;
        // getopt_long has already printed its own message about an unknown option or a missing
        // argument.
        default:
            Usage(std::cerr);
            return 2;
        }
    }
    // These checks wait until the loop is over because the option they depend on may come later on
    // the command line.
    if (renameOptions && !renameGiven)
        return fail("--fat-safe and --replace-with go with --rename");
    if (dryRun && batches == 0)
        return fail("--dry-run goes with --rename, --from-name, --case or --replace");
    if (regex && (!fields || fields->Kind != TTagFields::TKind::Replace))
        return fail("--regex goes with --replace");
    // Two uses of the same option count as well: --case title=lower --case artist=upper makes 2
    // and is refused, as fields holds a single batch.
    if (batches > 1)
        return fail("only one of --rename, --from-name, --case and --replace at a time");
    if (fields) {
        if (tagOptions)
            return fail("--from-name, --case and --replace cannot be combined with options that set fields");
        fields->Regex = regex;
        fields->DryRun = dryRun;
        // Asked before the files are counted, so a bad argument gets its own reason even when no
        // file is named.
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
    // Renaming ends the run in this branch, so the tag edit below is never reached with --rename.
    if (renameGiven) {
        rename.DryRun = dryRun;
        if (tagOptions || v2Given || removeV2 || o.write.V1 != session::TEditOptions{}.V1)
            return fail("--rename cannot be combined with options that set tags");
        // RunTagRename parses the pattern again without testing the result, so this check has to
        // stay before it.
        if (const std::string refusal = TagRenameRefusal(rename); !refusal.empty())
            return fail(refusal);
        if (optind >= argc) {
            Usage(std::cerr);
            return 2;
        }
        return RunTagRename(rename, std::vector<std::string>(argv + optind, argv + argc), std::cout, std::cerr);
    }
    // --v2 and --remove-v2 set the same field. Refusing the pair avoids one silently replacing the
    // other, and the same goes for the ID3v1 options below.
    if (removeV2) {
        if (v2Given)
            return Fail("--remove-v2 and --v2 cannot be combined");
        o.write.V2 = id3v2::TV2Action::Remove;
    }
    if (removeV1) {
        if (v1Given)
            return Fail("--remove-v1 and --v1 cannot be combined");
        o.write.V1 = session::TV1Rule::Remove;
    }
    if (force && !o.edits.ConvertTo)
        return Fail("--force goes with --convert");
    // Set only after the check above, so frames are dropped on request and just for a conversion.
    o.edits.DropFrames = force;
    if (pictureTypeGiven && !picture)
        return Fail("--picture-type goes with --picture");
    // The picture is loaded once, after the other option checks, and then serves for every file. A
    // failure here returns before any file has been written.
    if (picture) {
        o.edits.Picture.emplace();
        if (std::string e = session::LoadPicture(*picture, pictureType, *o.edits.Picture); !e.empty())
            return Fail("--picture: " + *picture + ": " + e);
    }
    if (optind >= argc) {
        Usage(std::cerr);
        return 2;
    }
    // --v1 and --v2 count as something to write even without a field, while --keep-mtime alone
    // does not: --list --keep-mtime only lists.
    o.writes = !o.edits.Empty() || removeV1 || removeV2 || v1Given || v2Given;
    // True when listing or extracting is all that was asked for. With no such option and nothing
    // to write it is false, and the files still go through WriteTagEdit.
    const bool only = !o.writes && (o.list || !o.extractTo.empty());
    int status = 0;
    // Notes a failure and lets the run go on with the next file; the status never goes back to 0.
    auto failed = [&status](const std::string& e) {
        std::cerr << "trackmill-tag: " << platform::EscapeForTerminal(e) << '\n';
        status = 1;
    };
    // A file whose pictures could not be taken out, or whose write failed,
    // is neither written nor listed.
    std::set<std::string> skipped;
    // Extraction runs before the write, so --extract-pictures with --remove-pictures saves the
    // pictures first. A file whose extraction failed is skipped below and keeps its pictures.
    if (!o.extractTo.empty())
        for (int k = optind; k < argc; ++k) {
            std::vector<std::string> written;
            if (std::string e = session::ExtractPictures(argv[k], o.extractTo, written); !e.empty()) {
                failed(e);
                skipped.insert(argv[k]);
            }
        }
    if (!only) {
        // The files are written in groups synced together (id3v2/WriteGroup.h).
        id3v2::TWriteGroup group([&](const std::string& path, const std::string& error) {
            // The group calls this with a path and an error, empty when there is none. It uses
            // failed and skipped by reference; both are declared before the group and outlive it.
            if (!error.empty()) {
                failed(error);
                skipped.insert(path);
            }
        });
        for (int k = optind; k < argc; ++k) {
            // Matched by the path as typed, so a file named twice in the same spelling is not
            // tried again once it is known to have failed.
            if (skipped.count(argv[k]))
                continue;
            // A group does not give back modification times: such a file alone.
            const std::string e = o.write.KeepModificationTime ? session::WriteTagEdit(argv[k], o.edits, o.write)
                                                               : session::WriteTagEdit(argv[k], o.edits, o.write, group);
            // With a group, an error may be returned here or reach the callback above; both ways
            // mark the file, and inserting a path twice into the set does no harm.
            if (!e.empty()) {
                failed(e);
                skipped.insert(argv[k]);
            }
        }
    }
    // Listing comes after the block that owns the group, so the group is already destroyed when
    // the files are read again.
    if (o.list)
        for (int k = optind; k < argc; ++k)
            if (!skipped.count(argv[k]))
                if (std::string e = List(argv[k]); !e.empty())
                    failed(e);
    return status;
}
