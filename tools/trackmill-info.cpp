// trackmill-info [-t TEMPLATE] [--v1-charset NAME] FILE...
// Loads each file as the analyser does and prints either the expansion of
// TEMPLATE (one line per file) or a readable block of every record field,
// with the file's ID3v2 tag after the ID3v1 fields, and a "Rollback:" line
// when an in-place write of the file left a rollback record (a record of an
// interrupted write is rolled back as the file is loaded, and said so).
// Exit status 1 when a file is missing, cannot be opened or cannot be read.
// On a terminal, control characters in tag texts and names are printed as
// escapes and bytes that are not UTF-8 as U+FFFD, so no tag can drive the
// terminal; to a pipe or a file every byte is printed as it is.
#include "id3v2/ID3v2Tag.h"
#include "mpegaudio/MPEGAudio.h"
#include "platform/Charset.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Rollback.h"
#include "session/ShownTags.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

using mpegaudio::TMPEGAudio;

namespace {

void Usage(std::ostream& out)
{
    out << "Usage: trackmill-info [-t TEMPLATE [--tags v1|merged]] [--v1-charset NAME] FILE...\n"
           "Shows the MPEG audio stream, the ID3v1 tag and the ID3v2 tag of each FILE.\n"
           "  -t TEMPLATE  print TEMPLATE with its %ITEM% fields filled in, one line per file\n"
           "               (e.g. -t '%A,T% - %T,T% [%DF,T%, %BR,T% kbit/s]')\n"
           "  --tags v1|merged\n"
           "               what the template's tag items show: merged (the default) the ID3v2 tag's\n"
           "               fields first, then the ID3v1 tag's; v1 the ID3v1 tag alone. Items of\n"
           "               the ID3v2 tag: %TRACKTOTAL% (%TT%), %DISC% (%DN%), %DISCTOTAL% (%DT%),\n"
           "               %ALBUMARTIST% (%AA%), %COMPOSER% (%CMP%)\n"
           "  --v1-charset NAME\n"
           "               character set of ID3v1 texts (default Windows-1252):\n"
           "               " << platform::TagCharsetNames() << "\n"
           "  -h           show this help\n";
}

// A tag text for the terminal: the ID3v1 character set to UTF-8, up to its
// first zero byte.
std::string Text(std::string_view bytes)
{
    return platform::TagToUtf8(platform::UpToFirstZero(bytes));
}

std::string YesNo(bool b) { return b ? "Yes" : "No"; }

// A text taken from a file or its name, as it may be printed on `fd`.
std::string Shown(std::string_view text, int fd)
{
    return isatty(fd) ? platform::EscapeForTerminal(text) : std::string(text);
}

void PrintBlock(const TMPEGAudio& a, const id3v2::TID3v2Tag& v2, const std::string& rollback)
{
    const auto& i = a.Info;
    auto line = [](const char* name, const std::string& value) {
        const std::string shown = Shown(value, STDOUT_FILENO);
        std::printf("%-16s %s\n", name, shown.c_str());
    };
    std::string stamp;
    if (i.FileDate != 0) {
        static const mpegaudio::TTextTemplate kStamp("%FD,T% %FT,T%");
        stamp = a.FormatText(kStamp);
    }
    line("File:", i.FileName.str());
    if (!rollback.empty())
        line("Rollback:", rollback);
    line("Valid:", YesNo(a.IsValid()));
    line("Header:", Text(i.Header));
    line("Title:", Text(i.Title));
    line("Artist:", Text(i.Artist));
    line("Album:", Text(i.Album));
    line("Year:", Text(i.Year));
    line("Comment:", Text(i.Comment));
    line("Track:", std::to_string(i.Track));
    line("Genre:", std::to_string(i.Genre) + " (" + a.GenreText() + ")");
    line("ID3v2:", v2.Version ? "2." + std::to_string(v2.Version) + (v2.Damage.empty() ? "" : " (damaged: " + v2.Damage + ")")
                              : "none");
    if (v2.Version) {
        line("ID3v2 Title:", v2.Title);
        line("ID3v2 Artist:", v2.Artist);
        line("ID3v2 Album:", v2.Album);
        line("ID3v2 Year:", v2.Year);
        line("ID3v2 Comment:", v2.Comment);
        line("ID3v2 Track:", v2.Track);
        line("ID3v2 Genre:", v2.Genre);
    }
    line("Duration:", std::to_string(i.Duration) + " s (" + platform::FormatTimeHMS(a.DurationTime()) + ")");
    line("FileLength:", std::to_string(i.FileLength));
    line("Version:", std::string(mpegaudio::VersionNames[i.Version & 3]));
    line("Layer:", std::string(mpegaudio::LayerNames[i.Layer & 3]));
    line("SampleRate:", std::to_string(i.SampleRate));
    line("BitRate:", std::to_string(i.BitRate));
    line("VBR:", YesNo(i.VBR));
    line("Mode:", std::string(mpegaudio::ModeNames[i.Mode & 3]));
    line("Copyrighted:", YesNo(i.Copyrighted));
    line("Original:", YesNo(i.Original));
    line("ErrorProtection:", YesNo(i.ErrorProtection));
    line("Padding:", YesNo(i.Padding));
    line("FrameLength:", std::to_string(i.FrameLength));
    line("FirstFramePos:", std::to_string(a.FirstFramePos));
    line("FileDate:", stamp);
    char attr[8];
    std::snprintf(attr, sizeof attr, "0x%02X", i.FileAttr);
    line("FileAttr:", attr);
    line("VolumeLabel:", i.VolumeLabel.str());
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, ""); // the user's number separators
    std::optional<std::string> templ;
    bool v1Only = false;
    enum { oCharset = 1000, oTags };
    static const option longOptions[] = {
        {"v1-charset", required_argument, nullptr, oCharset}, {"tags", required_argument, nullptr, oTags},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    int opt;
    while ((opt = getopt_long(argc, argv, "t:h", longOptions, nullptr)) != -1) {
        switch (opt) {
        case 't':
            templ = optarg;
            break;
        case oTags:
            if (std::string_view(optarg) != "v1" && std::string_view(optarg) != "merged") {
                std::cerr << "trackmill-info: --tags: v1 or merged, not " << optarg << '\n';
                return 2;
            }
            v1Only = std::string_view(optarg) == "v1";
            break;
        case oCharset:
            if (const int set = platform::FindTagCharset(optarg); set >= 0) {
                platform::SetTagCharset(set);
                break;
            }
            std::cerr << "trackmill-info: --v1-charset: not one of " << platform::TagCharsetNames() << ": " << optarg << '\n';
            return 2;
        case 'h':
            Usage(std::cout);
            return 0;
        default:
            Usage(std::cerr);
            return 2;
        }
    }
    if (optind >= argc) {
        Usage(std::cerr);
        return 2;
    }

    platform::rollback::SetReporter([](const std::string& text) {
        std::fflush(stdout);
        std::cerr << "trackmill-info: " << Shown(text, STDERR_FILENO) << '\n';
    });
    // The template is parsed once for all files.
    std::shared_ptr<const mpegaudio::TTextTemplate> parsed;
    if (templ)
        parsed = std::make_shared<const mpegaudio::TTextTemplate>(*templ);
    const bool terminal = isatty(STDOUT_FILENO);
    int status = 0;
    for (int k = optind; k < argc; ++k) {
        const std::string path = argv[k];
        // Said before the load settles it; only the block shows it.
        const std::string rollback = templ ? std::string() : platform::rollback::Pending(path);
        TMPEGAudio audio;
        if (parsed)
            audio.UseTemplate(parsed);
        if (terminal)
            audio.InsertedTextFilter = platform::EscapeForTerminal;
        // The ID3v2 tag (for the block, or for a template's tag items) is read
        // in the load's own pass over the file.
        id3v2::TID3v2Tag v2;
        std::string v2Error;
        if (!templ || (!v1Only && parsed->ShowsTagFields()))
            audio.AlsoRead = [&](const TMPEGAudio::TReadAt& readAt, std::int64_t length) {
                v2Error = id3v2::ReadID3v2(path, readAt, length, v2);
            };
        std::int32_t result = 0;
        try {
            result = audio.setFileName(path);
        } catch (const platform::Exception& e) {
            std::fflush(stdout);
            std::cerr << "trackmill-info: " << Shown(path, STDERR_FILENO) << ": " << e.what() << '\n';
            status = 1;
        }
        if (result != 0) {
            std::fflush(stdout);
            std::cerr << "trackmill-info: " << Shown(path, STDERR_FILENO) << ": "
                      << platform::IoErrorText(mpegaudio::ResultErrno(result)) << '\n';
            status = 1;
        }
        if (templ) {
            // The tag items show what the window shows: ID3v2 first.
            if (!v1Only && result == 0 && v2Error.empty() && v2.Version != 0) {
                audio.Merged = session::MergedTags(audio.Info, v2);
                audio.FormattedText = audio.FormatText(*parsed);
            }
            std::fwrite(audio.FormattedText.data(), 1, audio.FormattedText.size(), stdout);
            std::fputc('\n', stdout);
        } else {
            if (k > optind)
                std::fputc('\n', stdout);
            if (!v2Error.empty()) {
                std::fflush(stdout);
                std::cerr << "trackmill-info: " << Shown(v2Error, STDERR_FILENO) << '\n';
                status = 1;
            }
            PrintBlock(audio, v2, rollback);
        }
    }
    return status;
}
