// TagLib's playing time and bit rate of each file named (audio properties,
// Fast), one line per file as `trackmill-info -t '%FN% %D% %BR%'` prints
// them: the peer of the whole-process benchmark.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        TagLib::FileRef f(argv[i], true, TagLib::AudioProperties::Fast);
        const TagLib::AudioProperties* p = f.isNull() ? nullptr : f.audioProperties();
        std::printf("%s %d %d\n", argv[i], p ? p->lengthInSeconds() : 0, p ? p->bitrate() : 0);
    }
    return 0;
}
