// TagLib's playing time and bit rate of each file named (audio properties,
// Fast), one line per file as `trackmill-info -t '%FN% %D% %BR%'` prints
// them: the peer of the whole-process benchmark.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // --tags: the title and artist of the tags TagLib read, too.
    const bool tags = argc > 1 && std::string(argv[1]) == "--tags";
    for (int i = tags ? 2 : 1; i < argc; ++i) {
        TagLib::FileRef f(argv[i], true, TagLib::AudioProperties::Fast);
        const TagLib::AudioProperties* p = f.isNull() ? nullptr : f.audioProperties();
        if (tags && !f.isNull() && f.tag())
            std::printf("%s %s %s %d %d\n", argv[i], f.tag()->title().toCString(true), f.tag()->artist().toCString(true),
                        p ? p->lengthInSeconds() : 0, p ? p->bitrate() : 0);
        else
            std::printf("%s %d %d\n", argv[i], p ? p->lengthInSeconds() : 0, p ? p->bitrate() : 0);
    }
    return 0;
}
