#include "id3v2/FrameCodec.h"

#include "id3v1/Genres.h"
#include "id3v2/FrameGuard.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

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
enum Field {
    fTitle, fArtist, fAlbum, fYear, fComment, fTrack, fGenre, fAlbumArtist, fComposer, fDisc, fLyrics, fCount
};

struct FieldFrameIds {
    const char* v23;
    const char* v24;
    const char* v22;
};

const FieldFrameIds kFieldFrames[fCount] = {
    {"TIT2", "TIT2", "TT2"}, {"TPE1", "TPE1", "TP1"}, {"TALB", "TALB", "TAL"}, {"TYER", "TDRC", "TYE"},
    {"COMM", "COMM", "COM"}, {"TRCK", "TRCK", "TRK"}, {"TCON", "TCON", "TCO"}, {"TPE2", "TPE2", "TP2"},
    {"TCOM", "TCOM", "TCM"}, {"TPOS", "TPOS", "TPA"}, {"USLT", "USLT", "ULT"},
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
    &TID3v2Tag::Comment, &TID3v2Tag::Track, &TID3v2Tag::Genre, &TID3v2Tag::AlbumArtist,
    &TID3v2Tag::Composer, &TID3v2Tag::Disc, &TID3v2Tag::Lyrics,
};
std::optional<std::string> TTagWrite::* const kRequested[fCount] = {
    &TTagWrite::Title, &TTagWrite::Artist, &TTagWrite::Album, &TTagWrite::Year,
    &TTagWrite::Comment, &TTagWrite::Track, &TTagWrite::Genre, &TTagWrite::AlbumArtist,
    &TTagWrite::Composer, &TTagWrite::Disc, &TTagWrite::Lyrics,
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

// A comment or lyrics frame with `text`: the old one's language and
// description kept when there was one.
template <class TFrame>
std::unique_ptr<T2::Frame> NewDescribedText(int version, const TFrame* old, const std::string& text)
{
    auto frame = std::make_unique<TFrame>(TextEncoding(version));
    frame->setLanguage(old ? old->language() : ByteVector("eng"));
    if (old)
        frame->setDescription(old->description());
    frame->setText(String(text, String::UTF8));
    return frame;
}

// The frame of field `f` with `value`; `old`, the frame it replaces (for the
// language and description of a comment or lyrics), may be null.
std::unique_ptr<T2::Frame> NewFieldFrame(int version, Field f, T2::Frame* old, const std::string& value)
{
    if (f == fComment)
        return NewDescribedText(version, dynamic_cast<const T2::CommentsFrame*>(old), value);
    if (f == fLyrics)
        return NewDescribedText(version, dynamic_cast<const T2::UnsynchronizedLyricsFrame*>(old), value);
    return NewTextFrame(version, f, value);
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

// Index of the lyrics the fields read: the first; -1 when there are none.
int ChosenLyrics(const std::vector<std::unique_ptr<T2::Frame>>& frames)
{
    for (int i = 0; i < static_cast<int>(frames.size()); ++i)
        if (dynamic_cast<T2::UnsynchronizedLyricsFrame*>(frames[i].get()))
            return i;
    return -1;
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
        if (f == fCount || f == fComment || f == fLyrics)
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
    if (const int l = ChosenLyrics(frames); l >= 0)
        fields.Lyrics = Utf8(static_cast<T2::UnsynchronizedLyricsFrame*>(frames[l].get())->text());
    return fields;
}

// A 2.2 tag becomes 2.3: every frame converted by TagLib (those 2.3 has no
// place for are lost), the set fields replaced.
std::string ConvertedTag(const TTagWrite& request, std::vector<std::unique_ptr<T2::Frame>>& frames)
{
    T2::Tag tag;
    const int comment = ChosenComment(frames), lyrics = ChosenLyrics(frames);
    std::vector<std::unique_ptr<T2::Frame>> replaced(fCount);
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        auto& frame = frames[i];
        if (!frame)
            continue;
        const Field f = FieldOf(Bytes(frame->frameID()));
        const bool set = f != fCount && Requested(request, f) && (f != fComment || i == comment)
            && (f != fLyrics || i == lyrics);
        if (!set)
            tag.addFrame(frame.release());
        else if (!replaced[f])
            replaced[f] = std::move(frame);
    }
    for (int f = 0; f < fCount; ++f) {
        const auto& value = Requested(request, static_cast<Field>(f));
        if (value && !value->empty())
            tag.addFrame(NewFieldFrame(3, static_cast<Field>(f), replaced[f].get(), *value).release());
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

namespace {

// The tag with the fields of the request set.
std::optional<std::string> ComposeFields(const TRawTag& old, const TTagWrite& request)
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
            frames.push_back(Render(NewFieldFrame(version, static_cast<Field>(f), nullptr, *value), version));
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
    const int chosenComment = ChosenComment(parsed), chosenLyrics = ChosenLyrics(parsed);
    bool placed[fCount] = {};
    std::deque<std::string> made; // the new frames, where the pieces point
    std::vector<std::string_view> pieces;
    const std::string_view image(old.Image);
    std::int64_t kept = old.FramesBegin; // the first byte not yet taken
    auto newFrame = [&](Field f, const std::string& value, int i) {
        auto frame = NewFieldFrame(version, f, i >= 0 ? parsed[i].get() : nullptr, value);
        pieces.push_back(made.emplace_back(Render(std::move(frame), version)));
    };
    for (int i = 0; i < static_cast<int>(old.Frames.size()); ++i) {
        const TRawFrame& raw = old.Frames[i];
        const Field f = FieldOf(raw.Id);
        const auto* value = f == fCount ? nullptr : &Requested(changed, f);
        const bool replaced = value && *value && (f != fComment || i == chosenComment)
            && (f != fLyrics || i == chosenLyrics);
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

} // namespace

namespace {

// A tag's bytes as a reader of them.
ReadAtFn MemoryReader(const std::string& bytes)
{
    return [&bytes](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
        if (offset >= static_cast<std::int64_t>(bytes.size()))
            return 0;
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    };
}

TRawTag ReadWhole(const std::string& tag)
{
    return ReadRawTag(MemoryReader(tag), static_cast<std::int64_t>(tag.size()),
                      [](const TFrameHead&) { return TFrameUse::Load; }, {.KeepImage = true});
}

bool HasExtras(const TTagWrite& r)
{
    return !r.Frames.empty() || r.RemovePictures || r.Picture || r.ConvertTo != 0;
}

// Which entry of the request's Frames a parsed frame belongs to; -1 none.
int EntryOf(const TTagWrite& request, const T2::Frame* frame)
{
    if (!frame)
        return -1;
    const std::string id = Bytes(frame->frameID());
    for (int k = 0; k < static_cast<int>(request.Frames.size()); ++k) {
        const std::string& key = request.Frames[k].first;
        if (key.rfind("TXXX:", 0) == 0) {
            auto* user = dynamic_cast<const T2::UserTextIdentificationFrame*>(frame);
            if (user && Utf8(user->description()) == key.substr(5))
                return k;
        } else if (id == key) {
            return k;
        }
    }
    return -1;
}

// The text of a text frame: its fields joined (a TXXX without its
// description).
std::string TextOf(const T2::Frame* frame)
{
    std::vector<std::string> values;
    if (auto* user = dynamic_cast<const T2::UserTextIdentificationFrame*>(frame)) {
        const TagLib::StringList fields = user->fieldList();
        for (unsigned i = 1; i < fields.size(); ++i)
            values.push_back(Utf8(fields[i]));
    } else if (auto* text = dynamic_cast<const T2::TextIdentificationFrame*>(frame)) {
        for (const auto& v : text->fieldList())
            values.push_back(Utf8(v));
    } else {
        return Utf8(frame->toString());
    }
    return Join(values);
}

std::unique_ptr<T2::Frame> NewEntryFrame(int version, const std::string& key, const std::string& value)
{
    if (key.rfind("TXXX:", 0) == 0) {
        auto frame = std::make_unique<T2::UserTextIdentificationFrame>(TextEncoding(version));
        frame->setDescription(String(key.substr(5), String::UTF8));
        frame->setText(String(value, String::UTF8));
        return frame;
    }
    auto frame = std::make_unique<T2::TextIdentificationFrame>(ByteVector(key.c_str()), TextEncoding(version));
    frame->setText(String(value, String::UTF8));
    return frame;
}

std::unique_ptr<T2::Frame> NewPicture(int version, const TPicture& p)
{
    auto frame = std::make_unique<T2::AttachedPictureFrame>();
    frame->setTextEncoding(TextEncoding(version));
    frame->setMimeType(String(p.Mime, String::Latin1));
    frame->setDescription(String(p.Description, String::UTF8));
    frame->setType(static_cast<T2::AttachedPictureFrame::Type>(p.Type));
    frame->setPicture(ByteVector(p.Data.data(), static_cast<unsigned>(p.Data.size())));
    return frame;
}

// The ID a frame of one version has in the other, where TagLib converts it.
std::string_view ConvertedId(std::string_view id, int to)
{
    static const std::pair<std::string_view, std::string_view> k24to23[] = {
        {"TDRC", "TYER"}, {"TDOR", "TORY"}, {"TIPL", "IPLS"}, {"TMCL", "IPLS"}};
    for (const auto& [v24, v23] : k24to23) {
        if (to == 3 && id == v24)
            return v23;
        if (to == 4 && id == v23)
            return v24;
    }
    return id;
}

// The tag in version `to`: every frame parsed and rendered by TagLib in that
// version. The IDs of the frames it cannot hold go to `dropped`.
std::string Converted(const std::string& tagBytes, int to, std::vector<std::string>& dropped)
{
    const TRawTag tag = ReadWhole(tagBytes);
    TParseBudget budget;
    auto frames = ParseAll(tag, budget);
    if (!budget.Damage.empty())
        throw std::runtime_error(budget.Damage);
    T2::Tag out;
    for (auto& frame : frames)
        if (frame)
            out.addFrame(frame.release());
    const std::string rendered = Bytes(out.render(to == 3 ? T2::v3 : T2::v4));
    std::multiset<std::string, std::less<>> have;
    for (const TRawFrame& raw : ReadWhole(rendered).Frames)
        have.insert(raw.Id);
    for (const TRawFrame& raw : tag.Frames) {
        if (auto it = have.find(ConvertedId(raw.Id, to)); it != have.end())
            have.erase(it);
        else if (std::find(dropped.begin(), dropped.end(), raw.Id) == dropped.end())
            dropped.push_back(raw.Id);
    }
    return rendered;
}

} // namespace

FrameUseFn FramesForWrite(const TTagWrite& request)
{
    const FrameUseFn fields = FieldFrames(true);
    if (request.ConvertTo != 0)
        return [](const TFrameHead&) { return TFrameUse::Load; };
    std::set<std::string, std::less<>> ids;
    bool userTexts = false;
    for (const auto& entry : request.Frames) {
        if (entry.first.rfind("TXXX:", 0) == 0)
            userTexts = true;
        else
            ids.insert(entry.first);
    }
    const bool pictures = request.Picture || request.RemovePictures;
    return [fields, ids, userTexts, pictures](const TFrameHead& f) {
        if (f.Version == 2 || (userTexts && f.Id == "TXXX") || (pictures && f.Id == "APIC") || ids.count(f.Id))
            return TFrameUse::Load;
        return fields(f);
    };
}

std::vector<TFrameEntry> DescribeFrames(const TRawTag& tag)
{
    TParseBudget budget;
    const auto frames = ParseAll(tag, budget);
    std::vector<TFrameEntry> entries;
    for (std::size_t i = 0; i < tag.Frames.size(); ++i) {
        TFrameEntry e;
        e.Id = tag.Frames[i].Id;
        const T2::Frame* frame = frames[i].get();
        const auto payload = static_cast<std::int64_t>(tag.Frames[i].Size)
            - static_cast<std::int64_t>(FrameHeaderSize(tag.Version));
        if (auto* picture = dynamic_cast<const T2::AttachedPictureFrame*>(frame)) {
            e.Description = Utf8(picture->description());
            e.Binary = picture->picture().size();
        } else if (auto* user = dynamic_cast<const T2::UserTextIdentificationFrame*>(frame)) {
            e.Description = Utf8(user->description());
            e.Value = TextOf(frame);
        } else if (auto* comment = dynamic_cast<const T2::CommentsFrame*>(frame)) {
            e.Description = Utf8(comment->description());
            e.Value = Utf8(comment->text());
        } else if (auto* lyrics = dynamic_cast<const T2::UnsynchronizedLyricsFrame*>(frame)) {
            e.Description = Utf8(lyrics->description());
            e.Value = Utf8(lyrics->text());
        } else if (auto* userUrl = dynamic_cast<const T2::UserUrlLinkFrame*>(frame)) {
            e.Description = Utf8(userUrl->description());
            e.Value = Utf8(userUrl->url());
        } else if (auto* url = dynamic_cast<const T2::UrlLinkFrame*>(frame)) {
            e.Value = Utf8(url->url());
        } else if (dynamic_cast<const T2::TextIdentificationFrame*>(frame)) {
            e.Value = TextOf(frame);
        } else {
            e.Binary = std::max<std::int64_t>(payload, 0);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TPicture> PicturesOf(const TRawTag& tag)
{
    TParseBudget budget;
    const auto frames = ParseAll(tag, budget);
    std::vector<TPicture> pictures;
    for (const auto& frame : frames)
        if (auto* p = dynamic_cast<const T2::AttachedPictureFrame*>(frame.get()))
            pictures.push_back({static_cast<int>(p->type()), Utf8(p->mimeType()), Utf8(p->description()),
                                Bytes(p->picture())});
    return pictures;
}

std::vector<std::string> DroppedByConversion(const TRawTag& tag, int version)
{
    std::vector<std::string> dropped;
    if (tag.Version != 0 && tag.Version != version)
        Converted(tag.Image, version, dropped);
    return dropped;
}

std::optional<std::string> ComposeTag(const TRawTag& old, const TTagWrite& request)
{
    std::optional<std::string> tag = ComposeFields(old, request);
    if (!HasExtras(request) || request.V2 == TV2Action::Keep || request.V2 == TV2Action::Remove)
        return tag;
    if (old.Version == 0 && !tag)
        return std::nullopt; // no tag, and none made
    // A 2.2 tag is written as 2.3 in any case.
    if (old.Version == 2 && !tag) {
        TParseBudget first;
        auto frames = ParseAll(old, first);
        if (!first.Damage.empty())
            throw std::runtime_error(first.Damage);
        tag = ConvertedTag(TTagWrite{}, frames);
    }
    // The frames, the pictures and the version on top of the fields. Of the
    // old tag only the frames that concern them are listed: the runs of bytes
    // between them are kept whole.
    const TRawTag now = tag ? ReadWhole(*tag) : old;
    const int version = now.Version;
    TParseBudget budget;
    auto parsed = ParseAll(now, budget);
    if (!budget.Damage.empty())
        throw std::runtime_error(budget.Damage);
    const std::string_view image(now.Image);
    const std::size_t entries = request.Frames.size();
    std::vector<bool> entryPlaced(entries);
    std::vector<std::string> current(entries);
    std::vector<int> entryFrames(entries);
    for (const auto& frame : parsed)
        if (const int k = EntryOf(request, frame.get()); k >= 0)
            current[k] += (entryFrames[k]++ ? " / " : "") + TextOf(frame.get());
    bool changes = false;
    for (std::size_t k = 0; k < entries; ++k)
        if (entryFrames[k] != (request.Frames[k].second.empty() ? 0 : 1) || current[k] != request.Frames[k].second)
            changes = true;
    std::deque<std::string> made;
    std::vector<std::string_view> pieces;
    bool picturePlaced = false;
    std::int64_t kept = now.FramesBegin; // the first byte not yet taken
    auto add = [&](std::unique_ptr<T2::Frame> frame) { pieces.push_back(made.emplace_back(Render(std::move(frame), version))); };
    for (std::size_t i = 0; i < now.Frames.size(); ++i) {
        const T2::Frame* frame = parsed[i].get();
        const int k = EntryOf(request, frame);
        auto* picture = dynamic_cast<const T2::AttachedPictureFrame*>(frame);
        const bool replaced = k >= 0 || (picture && (request.RemovePictures || request.Picture));
        if (!replaced)
            continue;
        const TRawFrame& raw = now.Frames[i];
        if (!(picture && request.Picture && !request.RemovePictures && !picturePlaced
              && static_cast<int>(picture->type()) == request.Picture->Type)
            && k < 0 && !request.RemovePictures)
            continue; // a picture of another type, or one after the first of the type
        pieces.push_back(image.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(raw.Offset - kept)));
        kept = raw.Offset + raw.Size;
        if (k >= 0) {
            if (!entryPlaced[k] && !request.Frames[k].second.empty())
                add(NewEntryFrame(version, request.Frames[k].first, request.Frames[k].second));
            entryPlaced[k] = true;
        } else if (picture && request.Picture && !request.RemovePictures && !picturePlaced
                   && static_cast<int>(picture->type()) == request.Picture->Type) {
            // The new picture keeps the old one's description unless it has one.
            TPicture replacement = *request.Picture;
            if (replacement.Description.empty())
                replacement.Description = Utf8(picture->description());
            add(NewPicture(version, replacement));
            picturePlaced = true;
            changes = true;
        } else {
            changes = true; // a picture removed
        }
    }
    pieces.push_back(image.substr(static_cast<std::size_t>(kept), static_cast<std::size_t>(now.FramesEnd - kept)));
    for (std::size_t k = 0; k < entries; ++k)
        if (!entryPlaced[k] && !request.Frames[k].second.empty())
            add(NewEntryFrame(version, request.Frames[k].first, request.Frames[k].second));
    if (request.Picture && !picturePlaced) {
        add(NewPicture(version, *request.Picture));
        changes = true;
    }
    std::optional<std::string> result = changes ? std::optional(BuildTag(version, pieces, now.End, 1024)) : tag;
    if (request.ConvertTo != 0 && request.ConvertTo != version) {
        std::vector<std::string> dropped;
        std::string converted = Converted(result ? *result : now.Image, request.ConvertTo, dropped);
        if (!dropped.empty() && !request.DropFrames) {
            std::string list;
            for (const std::string& id : dropped)
                list += (list.empty() ? "" : ", ") + id;
            throw std::runtime_error("ID3v2." + std::to_string(request.ConvertTo)
                                     + " cannot hold these frames: " + list + " (they are dropped only when asked)");
        }
        return converted;
    }
    return result;
}

} // namespace id3v2
