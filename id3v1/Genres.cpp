/*
 * Holds the ID3v1 genre names and turns a name back into its number. The position in the array is
 * the number itself, so one table serves both directions: callers index it to name a genre byte,
 * and GenreNumber searches it from the start.
 */
#include "id3v1/Genres.h"

namespace id3v1 {

// Order is data here: a name inserted or moved would change what the genre bytes of existing files
// mean. The size must equal the count of names, since a larger one would leave empty entries that
// an empty name would match.
const std::array<std::string_view, 115> GenreNames = {
    "Blues", // 0
    "Classic Rock", // 1
    "Country", // 2
    "Dance", // 3
    "Disco", // 4
    "Funk", // 5
    "Grunge", // 6
    "Hip-Hop", // 7
    "Jazz", // 8
    "Metal", // 9
    "New Age", // 10
    "Oldies", // 11
    "Other", // 12
    "Pop", // 13
    "R&B", // 14
    "Rap", // 15
    "Reggae", // 16
    "Rock", // 17
    "Techno", // 18
    "Industrial", // 19
    "Alternative", // 20
    "Ska", // 21
    "Death Metal", // 22
    "Pranks", // 23
    "Soundtrack", // 24
    "Euro-Techno", // 25
    "Ambient", // 26
    "Trip-Hop", // 27
    "Vocal", // 28
    "Jazz+Funk", // 29
    "Fusion", // 30
    "Trance", // 31
    "Classical", // 32
    "Instrumental", // 33
    "Acid", // 34
    "House", // 35
    "Game", // 36
    "Sound Clip", // 37
    "Gospel", // 38
    "Noise", // 39
    "AlternRock", // 40
    "Bass", // 41
    "Soul", // 42
    "Punk", // 43
    "Space", // 44
    "Meditative", // 45
    "Instrumental Pop", // 46
    "Instrumental Rock", // 47
    "Ethnic", // 48
    "Gothic", // 49
    "Darkwave", // 50
    "Techno-Industrial", // 51
    "Electronic", // 52
    "Pop-Folk", // 53
    "Eurodance", // 54
    "Dream", // 55
    "Southern Rock", // 56
    "Comedy", // 57
    "Cult", // 58
    "Gangsta", // 59
    "Top 40", // 60
    "Christian Rap", // 61
    "Pop/Funk", // 62
    "Jungle", // 63
    "Native American", // 64
    "Cabaret", // 65
    "New Wave", // 66
    "Psychadelic", // 67
    "Rave", // 68
    "Showtunes", // 69
    "Trailer", // 70
    "Lo-Fi", // 71
    "Tribal", // 72
    "Acid Punk", // 73
    "Acid Jazz", // 74
    "Polka", // 75
    "Retro", // 76
    "Musical", // 77
    "Rock & Roll", // 78
    "Hard Rock", // 79
    "Folk", // 80
    "Folk/Rock", // 81
    "National Folk", // 82
    "Swing", // 83
    "Bebob", // 84
    "Latin", // 85
    "Revival", // 86
    "Celtic", // 87
    "Bluegrass", // 88
    "Avantgarde", // 89
    "Gothic Rock", // 90
    "Progressive Rock", // 91
    "Psychedelic Rock", // 92
    "Symphonic Rock", // 93
    "Slow Rock", // 94
    "Big Band", // 95
    "Chorus", // 96
    "Easy Listening", // 97
    "Acoustic", // 98
    "Humour", // 99
    "Speech", // 100
    "Chanson", // 101
    "Opera", // 102
    "Chamber Music", // 103
    "Sonata", // 104
    "Symphony", // 105
    "Booty Bass", // 106
    "Primus", // 107
    "Porn Groove", // 108
    "Satire", // 109
    "Slow Jam", // 110
    "Club", // 111
    "Tango", // 112
    "Samba", // 113
    "Folklore", // 114
};

// The whole name has to agree: "rock" gives 17, while "Rock " with a trailing blank and an empty
// text give -1.
int GenreNumber(std::string_view name)
{
    auto same = [](std::string_view a, std::string_view b) {
        // The loop indexes both texts by the length of the first, so this test keeps it inside the
        // second. It also stops "Rock" from matching "Rock & Roll".
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            // Adding 32 folds A to Z only ('R' 82 becomes 'r' 114), independent of the locale;
            // other bytes must be equal.
            if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < GenreNames.size(); ++i)
        if (same(GenreNames[i], name))
            return static_cast<int>(i);
    // Test for -1 before narrowing to a genre byte: as an unsigned char it becomes 255, the same
    // as NoGenre.
    return -1;
}

} // namespace id3v1
