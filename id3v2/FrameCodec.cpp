#include "id3v2/FrameCodec.h"

#include "id3v1/Genres.h"
#include "id3v2/FrameGuard.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <stdexcept>
#include <vector>

namespace id3v2 {

namespace {

using TagLib::ByteVector;
using TagLib::String;
namespace T2 = TagLib::ID3v2;

// The fields and the frame IDs they are stored under in 2.3, 2.4 and 2.2.
enum Field { fTitle, fArtist, fAlbum, fYear, fComment, fTrack, fGenre, fCount };

struct FieldFrames {
    const char* v23;
    const char* v24;
    const char* v22;
};

const FieldFrames kFieldFrames[fCount] = {
    {"TIT2", "TIT2", "TT2"}, {"TPE1", "TPE1", "TP1"}, {"TALB", "TALB", "TAL"}, {"TYER", "TDRC", "TYE"},
    {"COMM", "COMM", "COM"}, {"TRCK", "TRCK", "TRK"}, {"TCON", "TCON", "TCO"},
};

// The field a frame of a 2.3 or 2.4 tag belongs to (fCount for none). A
// year is TDRC or TYER in either version.
Field FieldOf(std::string_view id)
{
    for (int f = 0; f < fCount; ++f)
        if (id == kFieldFrames[f].v23 || id == kFieldFrames[f].v24)
            return static_cast<Field>(f);
    return fCount;
}

// Where each field is kept in the fields and in a write request.
std::string TID3v2Tag::* const kValues[fCount] = {
    &TID3v2Tag::Title, &TID3v2Tag::Artist, &TID3v2Tag::Album, &TID3v2Tag::Year,
    &TID3v2Tag::Comment, &TID3v2Tag::Track, &TID3v2Tag::Genre,
};
std::optional<std::string> TTagWrite::* const kRequested[fCount] = {
    &TTagWrite::Title, &TTagWrite::Artist, &TTagWrite::Album, &TTagWrite::Year,
    &TTagWrite::Comment, &TTagWrite::Track, &TTagWrite::Genre,
};

const std::optional<std::string>& Requested(const TTagWrite& r, Field f) { return r.*kRequested[f]; }

std::string Utf8(const String& s) { return s.to8Bit(true); }

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out += " / ";
        out += p;
    }
    return out;
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// One TCON value: "(n)" or "n" named through the table, "(n)Name" as Name.
std::string GenreValue(std::string v)
{
    if (v.size() > 2 && v[0] == '(') {
        const auto close = v.find(')');
        if (close != std::string::npos && AllDigits(std::string_view(v).substr(1, close - 1))) {
            if (close + 1 < v.size())
                return v.substr(close + 1);
            v = v.substr(1, close - 1);
        }
    }
    if (AllDigits(v)) {
        const std::string name = GenreName(std::stoi(v));
        if (!name.empty())
            return name;
    }
    return v;
}

// A header of the given version with no flags, for TagLib's frame parser.
T2::Header TagHeader(int version)
{
    const char bytes[HeaderSize] = {'I', 'D', '3', static_cast<char>(version), 0, 0, 0, 0, 0, 0};
    return T2::Header(ByteVector(bytes, HeaderSize));
}

// The frame parsed by TagLib, once it has passed the guard (nullptr when
// it does not, or TagLib makes nothing of it).
std::unique_ptr<T2::Frame> Parse(const std::string& bytes, const T2::Header& header, TParseBudget& budget)
{
    const std::optional<std::string> plain = ParsableFrame(bytes, static_cast<int>(header.majorVersion()), budget);
    if (!plain)
        return nullptr;
    return std::unique_ptr<T2::Frame>(
        T2::FrameFactory::instance()->createFrame(ByteVector(plain->data(), static_cast<unsigned>(plain->size())), &header));
}

std::string Bytes(const ByteVector& v) { return std::string(v.data(), v.size()); }

// A 2.2 tag is converted frame by frame: past this many it is refused.
constexpr std::size_t kMaxConvertedFrames = 100000;

String::Type TextEncoding(int version) { return version == 4 ? String::UTF8 : String::UTF16; }

// A frame of the field with the given text, under the version's name.
std::unique_ptr<T2::Frame> NewTextFrame(int version, Field f, const std::string& text)
{
    const char* id = version == 4 ? kFieldFrames[f].v24 : kFieldFrames[f].v23;
    auto frame = std::make_unique<T2::TextIdentificationFrame>(ByteVector(id), TextEncoding(version));
    frame->setText(String(text, String::UTF8));
    return frame;
}

// The comment frame with `text`: the old one's language and description
// kept when there was one.
std::unique_ptr<T2::Frame> NewComment(int version, T2::CommentsFrame* old, const std::string& text)
{
    auto frame = std::make_unique<T2::CommentsFrame>(TextEncoding(version));
    frame->setLanguage(old ? old->language() : ByteVector("eng"));
    if (old)
        frame->setDescription(old->description());
    frame->setText(String(text, String::UTF8));
    return frame;
}

// The frame as the given version stores it. TagLib renders frames only as
// part of a tag, and a 2.3 tag converts some of them (TCON, TDRC) to its
// own liking: the frame is rendered in a 2.4 tag of its own and, for 2.3,
// its synchsafe size turned into a plain one (the encodings used here,
// Latin-1, UTF-16 with a byte-order mark and, in 2.4 only, UTF-8, mean the
// same in both versions).
std::string Render(std::unique_ptr<T2::Frame> frame, int version)
{
    T2::Tag tag;
    tag.addFrame(frame.release());
    const ByteVector bytes = tag.render(T2::v4);
    const ReadAtFn readAt = [&bytes](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
        if (offset >= bytes.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    };
    const TRawTag rendered = ReadRawTag(readAt, bytes.size(), [](const TFrameHead&) { return TFrameUse::Load; });
    if (rendered.Frames.size() != 1)
        throw std::runtime_error("a frame could not be rendered");
    std::string f = rendered.Frames[0].Bytes;
    if (version == 3) {
        const std::uint32_t size = DecodeSynchsafe(reinterpret_cast<const unsigned char*>(f.data()) + 4);
        for (int i = 0; i < 4; ++i)
            f[4 + i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    }
    return f;
}

// Index of the comment the fields read: the first with an empty
// description, else the first; -1 when there is none.
int ChosenComment(const std::vector<std::unique_ptr<T2::Frame>>& frames)
{
    int first = -1;
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        auto* c = dynamic_cast<T2::CommentsFrame*>(frames[i].get());
        if (!c)
            continue;
        if (c->description().isEmpty())
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

// Every loaded frame of the tag parsed (nullptr where TagLib gives none, and
// for frames only listed).
std::vector<std::unique_ptr<T2::Frame>> ParseAll(const TRawTag& tag, TParseBudget& budget)
{
    const T2::Header header = TagHeader(tag.Version);
    std::vector<std::unique_ptr<T2::Frame>> frames;
    for (const auto& raw : tag.Frames)
        frames.push_back(raw.Bytes.empty() ? nullptr : Parse(raw.Bytes, header, budget));
    return frames;
}

TID3v2Tag Decode(const TRawTag& tag, const std::vector<std::unique_ptr<T2::Frame>>& frames)
{
    TID3v2Tag fields;
    fields.Version = tag.Version;
    bool seen[fCount] = {};
    bool yearFromTdrc = false;
    for (const auto& frame : frames) {
        if (!frame)
            continue;
        const std::string id = Bytes(frame->frameID());
        const Field f = FieldOf(id);
        if (f == fCount || f == fComment)
            continue;
        auto* text = dynamic_cast<T2::TextIdentificationFrame*>(frame.get());
        if (!text)
            continue;
        // TDRC wins over TYER whichever comes first.
        if (seen[f] && !(f == fYear && id == "TDRC" && !yearFromTdrc))
            continue;
        std::vector<std::string> values;
        for (const auto& v : text->fieldList()) {
            std::string s = Utf8(v);
            if (f == fGenre)
                s = GenreValue(s);
            if (!s.empty() && std::find(values.begin(), values.end(), s) == values.end())
                values.push_back(s);
        }
        fields.*kValues[f] = Join(values);
        seen[f] = true;
        if (f == fYear)
            yearFromTdrc = id == "TDRC";
    }
    if (const int c = ChosenComment(frames); c >= 0)
        fields.Comment = Utf8(static_cast<T2::CommentsFrame*>(frames[c].get())->text());
    return fields;
}

// A 2.2 tag becomes 2.3: every frame converted by TagLib (those 2.3 has no
// place for are lost), the set fields replaced.
std::string ConvertedTag(const TTagWrite& request, std::vector<std::unique_ptr<T2::Frame>>& frames)
{
    T2::Tag tag;
    const int chosen = ChosenComment(frames);
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        auto& frame = frames[i];
        if (!frame)
            continue;
        const Field f = FieldOf(Bytes(frame->frameID()));
        const bool replaced = f != fCount && Requested(request, f) && (f != fComment || i == chosen);
        if (!replaced)
            tag.addFrame(frame.release());
    }
    for (int f = 0; f < fCount; ++f) {
        const auto& value = Requested(request, static_cast<Field>(f));
        if (!value || value->empty())
            continue;
        auto* oldComment = chosen >= 0 && frames[chosen] ? static_cast<T2::CommentsFrame*>(frames[chosen].get()) : nullptr;
        auto frame = f == fComment ? NewComment(3, oldComment, *value) : NewTextFrame(3, static_cast<Field>(f), *value);
        tag.addFrame(frame.release());
    }
    return Bytes(tag.render(T2::v3));
}

} // namespace

bool IsFieldFrame(std::string_view id)
{
    for (const auto& f : kFieldFrames)
        if (id == f.v23 || id == f.v24 || id == f.v22)
            return true;
    return false;
}

std::string GenreName(int number)
{
    if (number >= 0 && number < static_cast<int>(id3v1::GenreNames.size()))
        return std::string(id3v1::GenreNames[static_cast<std::size_t>(number)]);
    if (number < 0 || number > 254)
        return {};
    return Utf8(TagLib::ID3v1::genre(number));
}

int GenreNumber(std::string_view name)
{
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (auto& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = lower(name);
    for (std::size_t i = 0; i < id3v1::GenreNames.size(); ++i)
        if (lower(id3v1::GenreNames[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

FrameUseFn FieldFrames(bool listOthers)
{
    // The first frame of each ID; of the comments the first, and then those
    // that may have an empty description until one surely has (a bounded
    // number: a tag of a million comments is not read through for it).
    struct State {
        std::set<std::string, std::less<>> Seen;
        bool FirstComment = true, CommentFound = false;
        int Candidates = 0;
    };
    auto state = std::make_shared<State>();
    return [state, listOthers](const TFrameHead& f) {
        if (!IsFieldFrame(f.Id))
            return TFrameUse::Skip;
        const TFrameUse other = listOthers ? TFrameUse::List : TFrameUse::Skip;
        if (f.Id == "COMM" || f.Id == "COM") {
            const TEmptyDescription empty = CommentDescriptionEmpty(f.Version, f.Flags, f.Head);
            if (std::exchange(state->FirstComment, false)) {
                state->CommentFound = empty == TEmptyDescription::Surely;
                return TFrameUse::Load;
            }
            if (state->CommentFound || empty == TEmptyDescription::No || state->Candidates >= 64)
                return other;
            ++state->Candidates;
            state->CommentFound = empty == TEmptyDescription::Surely;
            return TFrameUse::Load;
        }
        return state->Seen.emplace(f.Id).second ? TFrameUse::Load : other;
    };
}

TID3v2Tag DecodeFields(const TRawTag& tag)
{
    if (tag.Version == 0)
        return {};
    TParseBudget budget;
    TID3v2Tag fields = Decode(tag, ParseAll(tag, budget));
    fields.Damage = !tag.Damage.empty() ? tag.Damage : budget.Damage;
    return fields;
}

std::optional<std::string> ComposeTag(const TRawTag& old, const TTagWrite& request)
{
    if (request.V2 == TV2Action::Keep)
        return std::nullopt;
    if (request.V2 == TV2Action::Remove)
        return old.Version ? std::optional<std::string>(std::string()) : std::nullopt;

    if (old.Version == 0) {
        const int version = request.NewVersion == 4 ? 4 : 3;
        std::vector<std::string> frames;
        for (int f = 0; f < fCount; ++f) {
            const auto& value = Requested(request, static_cast<Field>(f));
            if (!value || value->empty())
                continue;
            auto frame = f == fComment ? NewComment(version, nullptr, *value) : NewTextFrame(version, static_cast<Field>(f), *value);
            frames.push_back(Render(std::move(frame), version));
        }
        // A tag holds at least one frame: nothing given, nothing made.
        if (request.V2 != TV2Action::Create || frames.empty())
            return std::nullopt;
        return BuildTag(version, std::vector<std::string_view>(frames.begin(), frames.end()), 0, 1024);
    }

    if (!old.Readable)
        throw std::runtime_error("its ID3v2.2 tag is compressed, which no reader understands");
    if (!old.Damage.empty())
        throw std::runtime_error(old.Damage);
    if (old.Version == 2 && old.Frames.size() > kMaxConvertedFrames)
        throw std::runtime_error("its ID3v2.2 tag has more than " + std::to_string(kMaxConvertedFrames)
                                 + " frames, more than a conversion to 2.3 takes");
    // Only fields whose value changes are set: the frames of the others
    // stay as they are stored.
    TParseBudget budget;
    auto parsed = ParseAll(old, budget);
    if (!budget.Damage.empty())
        throw std::runtime_error(budget.Damage);
    const TID3v2Tag current = Decode(old, parsed);
    TTagWrite changed;
    bool changes = false;
    for (int f = 0; f < fCount; ++f) {
        const auto& value = request.*kRequested[f];
        if (value && *value != current.*kValues[f]) {
            changed.*kRequested[f] = value;
            changes = true;
        }
    }
    if (!changes)
        return std::nullopt;
    if (old.Version == 2)
        return ConvertedTag(changed, parsed);

    // 2.3 and 2.4: every byte of the frames kept as stored except the frames
    // of a set field; the first of them takes the new value, the others go.
    // Old.Frames lists the field frames only: the runs of bytes between them
    // are kept whole.
    const int version = old.Version;
    const int chosen = ChosenComment(parsed);
    bool placed[fCount] = {};
    std::deque<std::string> made; // the new frames, where the pieces point
    std::vector<std::string_view> pieces;
    const std::string_view image(old.Image);
    std::int64_t kept = old.FramesBegin; // the first byte not yet taken
    auto newFrame = [&](Field f, const std::string& value, int i) {
        auto* oldComment = f == fComment && i >= 0 ? dynamic_cast<T2::CommentsFrame*>(parsed[i].get()) : nullptr;
        auto frame = f == fComment ? NewComment(version, oldComment, value) : NewTextFrame(version, f, value);
        pieces.push_back(made.emplace_back(Render(std::move(frame), version)));
    };
    for (int i = 0; i < static_cast<int>(old.Frames.size()); ++i) {
        const TRawFrame& raw = old.Frames[i];
        const Field f = FieldOf(raw.Id);
        const auto* value = f == fCount ? nullptr : &Requested(changed, f);
        const bool replaced = value && *value && (f != fComment || i == chosen);
        if (!replaced)
            continue;
        pieces.push_back(image.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(raw.Offset - kept)));
        kept = raw.Offset + raw.Size;
        if (!placed[f] && !(*value)->empty())
            newFrame(f, **value, i);
        placed[f] = true;
    }
    pieces.push_back(image.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(old.FramesEnd - kept)));
    for (int f = 0; f < fCount; ++f) {
        const auto& value = Requested(changed, static_cast<Field>(f));
        if (value && !value->empty() && !placed[f])
            newFrame(static_cast<Field>(f), *value, -1);
    }
    return BuildTag(version, pieces, old.End, 1024);
}

} // namespace id3v2
