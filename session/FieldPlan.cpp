/*
 * Turns a list of files into a plan of tag changes, and later writes that plan. The three planners
 * share one loop, which reads each distinct path once and hands its tags to a callback that fills
 * the row; the case and replace planners also share the handling of the chosen fields. Planning
 * writes nothing: a row gathers edits for the writer and matching old/new texts for display. A row
 * with a reason carries no changes, so a file is changed in all its planned fields or left out
 * whole.
 */
#include "session/FieldPlan.h"

#include "session/FileValues.h"
#include "session/NumberPair.h"

#include <unordered_set>

namespace session {

namespace {

struct TFieldName {
    std::string_view Name, Keyword;
    // Pointer to the member of TTagEdits that holds this field's edit, so one lookup by keyword
    // finds where a change goes.
    TFieldEdit TTagEdits::*Edit;
    bool Text; // one of "all"
};

const TFieldName kFields[] = {
    {"title", "TITLE", &TTagEdits::Title, true},       {"artist", "ARTIST", &TTagEdits::Artist, true},
    {"album", "ALBUM", &TTagEdits::Album, true},       {"year", "YEAR", &TTagEdits::Year, false},
    {"comment", "COMMENT", &TTagEdits::Comment, true}, {"track", "TRACK", &TTagEdits::Track, false},
    {"genre", "GENRE", &TTagEdits::Genre, true},       {"album-artist", "ALBUMARTIST", &TTagEdits::AlbumArtist, true},
    {"composer", "COMPOSER", &TTagEdits::Composer, true}, {"disc", "DISC", &TTagEdits::Disc, false},
};

// Exact, case-sensitive lookup; null for a keyword outside the table, which the pair totals
// TRACKTOTAL and DISCTOTAL are too.
const TFieldName* ByKeyword(std::string_view keyword)
{
    for (const TFieldName& f : kFields)
        if (f.Keyword == keyword)
            return &f;
    return nullptr;
}

// Reads each file once and lets `make` fill its row.
template <class Make>
TFieldPlan Plan(const std::vector<std::string>& paths, const TProgress& progress, Make make)
{
    TFieldPlan plan;
    // The views point into `paths`, which stays unchanged during the loop. Paths are compared as
    // text, so two spellings of one file make two rows.
    std::unordered_set<std::string_view> seen;
    const auto total = static_cast<std::int64_t>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Asked before the duplicate check, so the count runs over the list as given: for a, b, a
        // it reports 0, 1 and 2 of 3 but makes two rows. A stop keeps the rows already read.
        if (progress && !progress(static_cast<std::int64_t>(i), total)) {
            plan.Complete = false;
            break;
        }
        if (!seen.insert(paths[i]).second)
            continue;
        TFieldRow row;
        row.Path = paths[i];
        TPresentTags tags;
        if (std::string e = ReadPresentTags(row.Path, tags); !e.empty()) {
            // FieldRowText puts the path in front of the reason, so a path already leading the
            // error is cut off here; "a.mp3: cannot read" is kept as "cannot read".
            const std::string prefix = row.Path + ": ";
            row.Reason = e.compare(0, prefix.size(), prefix) == 0 ? e.substr(prefix.size()) : e;
        } else {
            make(row, tags);
        }
        plan.Rows.push_back(std::move(row));
    }
    return plan;
}

// Records a change twice, in Edits for the writer and in Changes for the preview; the two must
// stay in step. Equal texts record nothing, which is how a row ends up unchanged. The keyword must
// be in kFields, since the lookup result is used unchecked.
void Change(TFieldRow& row, std::string_view keyword, const std::string& old, const std::string& value)
{
    if (old == value)
        return;
    const TFieldName* field = ByKeyword(keyword);
    row.Edits.*(field->Edit) = TFieldEdit::Set(value);
    row.Changes.push_back({std::string(keyword), old, value});
}

// A field's text as the edit would replace it: a number pair whole as the
// ID3v2 tag stores it ("3/12", not the "3" a name shows), else as shown.
std::optional<std::string> StoredValue(const TPresentTags& tags, std::string_view keyword)
{
    // Changing only the shown number would lose the total when the field is written back. Without
    // an ID3v2 track the shown value serves; a disc comes from ID3v2 alone.
    if (keyword == "TRACK" && !tags.V2.Track.empty())
        return tags.V2.Track;
    if (keyword == "DISC")
        return tags.V2.Disc.empty() ? std::nullopt : std::optional<std::string>(tags.V2.Disc);
    return ShownValue(tags, keyword);
}

// Every chosen field with a value, changed by `change` ("" or why not in
// `error`).
template <class ChangeText>
TFieldPlan PlanTexts(const std::vector<std::string>& paths, const std::vector<std::string>& keywords,
                     const TProgress& progress, ChangeText change)
{
    return Plan(paths, progress, [&](TFieldRow& row, const TPresentTags& tags) {
        for (const std::string& keyword : keywords) {
            const std::optional<std::string> old = StoredValue(tags, keyword);
            // A field without a value is skipped, so these plans never create one.
            if (!old)
                continue;
            std::string error;
            std::string value = change(*old, error);
            // One failing field leaves the whole file out, so changes already gathered from
            // earlier keywords are dropped as well.
            if (!error.empty()) {
                row.Reason = FieldName(keyword) + ": " + error;
                row.Changes.clear();
                row.Edits = {};
                return;
            }
            Change(row, keyword, *old, value);
        }
        // The text change knows nothing of number pairs, so its result is checked once all fields
        // are done. Only changed values are checked: an odd track already in the file does not
        // leave the row out by itself.
        if (row.Edits.Track.Changed() && !ValidTrack(row.Edits.Track)) {
            row.Reason = "the track \"" + row.Edits.Track.Text() + "\" would be no track number (N or N/TOTAL)";
            row.Changes.clear();
            row.Edits = {};
        } else if (row.Edits.Disc.Changed() && !ValidTrack(row.Edits.Disc)) {
            row.Reason = "the disc \"" + row.Edits.Disc.Text() + "\" would be no disc number (N or N/TOTAL)";
            row.Changes.clear();
            row.Edits = {};
        }
    });
}

// A number and total read from a name ("" where the name gives none) as
// the field's new "N" or "N/TOTAL", the stored number or total kept where
// the name gives only the other; false with the row's reason when that is
// no number pair.
bool PairFromName(TFieldRow& row, std::string_view keyword, const std::string& old, std::string number,
                  std::string total)
{
    if (number.empty() && total.empty())
        return true;
    const std::optional<TNumberPair> pair = ParseNumberPair(old);
    // With "3/12" stored, a name giving only number 4 yields "4/12", and one giving only total 10
    // yields "3/10". If the stored text is no pair, nothing is filled in and the check below
    // judges what the name gave.
    if (number.empty())
        number = pair ? std::to_string(pair->Number) : std::string();
    if (total.empty() && pair && pair->Total)
        total = std::to_string(*pair->Total);
    const std::string value = total.empty() ? number : number + "/" + total;
    if (!ParseNumberPair(value)) {
        const std::string name(ByKeyword(keyword)->Name);
        row.Reason = "the " + name + " \"" + value + "\" would be no " + name + " number (N or N/TOTAL)";
        // Also drops the text fields, and the track when the disc fails, that were recorded before
        // this call.
        row.Changes.clear();
        row.Edits = {};
        return false;
    }
    Change(row, keyword, old, value);
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

std::size_t TFieldPlan::LeftOut() const
{
    std::size_t n = 0;
    for (const TFieldRow& row : Rows)
        n += row.LeftOut();
    return n;
}

std::size_t TFieldPlan::Changed() const
{
    std::size_t n = 0;
    for (const TFieldRow& row : Rows)
        n += !row.LeftOut() && !row.Changes.empty();
    return n;
}

// Replaces whatever `keywords` held. The result follows table order, and "all" leaves out year,
// track and disc.
bool ParseFieldName(std::string_view name, std::vector<std::string>& keywords)
{
    keywords.clear();
    for (const TFieldName& f : kFields)
        if (name == f.Name || (name == "all" && f.Text))
            keywords.emplace_back(f.Keyword);
    return !keywords.empty();
}

// A keyword outside the table comes back as it is, so messages can still name a field that has no
// edit.
std::string FieldName(std::string_view keyword)
{
    const TFieldName* field = ByKeyword(keyword);
    return field ? std::string(field->Name) : std::string(keyword);
}

TFieldPlan PlanFromNames(const std::vector<std::string>& paths, const TPattern& pattern, const TProgress& progress)
{
    return Plan(paths, progress, [&](TFieldRow& row, const TPresentTags& tags) {
        const TNameMatch match = MatchName(pattern, row.Path);
        if (match.State != TMatchState::msMatched) {
            row.Reason = match.Reason;
            return;
        }
        // The name gives number and total as separate fields in pattern order, so they are held
        // back until both are known and can be joined with the stored pair.
        std::string track, total, disc, discs;
        for (const auto& [keyword, value] : match.Fields) {
            if (keyword == "TRACK")
                track = value;
            else if (keyword == "TRACKTOTAL")
                total = value;
            else if (keyword == "DISC")
                disc = value;
            else if (keyword == "DISCTOTAL")
                discs = value;
            else if (ByKeyword(keyword))
                Change(row, keyword, ShownValue(tags, keyword).value_or(""), value);
            else {
                row.Reason = "the " + FieldName(keyword) + " cannot be written";
                row.Changes.clear();
                row.Edits = {};
                return;
            }
        }
        // The track as stored (ID3v2's "N/TOTAL", else ID3v1's number).
        const std::string oldTrack =
            tags.V2.Track.empty() ? ShownValue(tags, "TRACK").value_or("") : tags.V2.Track;
        // The disc is tried only when the track was accepted; otherwise its change would be added
        // to a row already left out.
        if (PairFromName(row, "TRACK", oldTrack, track, total))
            PairFromName(row, "DISC", tags.V2.Disc, disc, discs);
    });
}

TFieldPlan PlanCase(const std::vector<std::string>& paths, const std::vector<std::string>& keywords, TCaseMode mode,
                    const std::vector<std::string>& smallWords, const TProgress& progress)
{
    // The change never sets an error, so a row is left out only for a failed read or a track or
    // disc that is no longer a number.
    return PlanTexts(paths, keywords, progress,
                     [&](const std::string& old, std::string&) { return ChangeCase(old, mode, smallWords); });
}

TFieldPlan PlanReplace(const std::vector<std::string>& paths, const std::vector<std::string>& keywords,
                       const TReplace& replace, const TProgress& progress)
{
    return PlanTexts(paths, keywords, progress,
                     [&](const std::string& old, std::string& error) { return ReplaceAll(old, replace, error); });
}

// A failed file does not stop the rest. When `progress` stops the run, rows not reached are not
// reported as failures. An incomplete plan is written as far as it goes, so a caller who minds
// checks Complete first.
std::vector<std::string> WriteFieldPlan(const TFieldPlan& plan, const TEditOptions& options,
                                        const TProgress& progress)
{
    std::vector<std::string> failures;
    const auto total = static_cast<std::int64_t>(plan.Rows.size());
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        if (progress && !progress(static_cast<std::int64_t>(i), total))
            break;
        const TFieldRow& row = plan.Rows[i];
        if (row.LeftOut() || row.Changes.empty())
            continue;
        if (std::string e = WriteTagEdit(row.Path, row.Edits, options); !e.empty())
            failures.push_back(e);
    }
    return failures;
}

std::string FieldRowText(const TFieldRow& row)
{
    if (row.LeftOut())
        return row.Path + ": " + row.Reason;
    if (row.Changes.empty())
        return row.Path + ": unchanged";
    std::string text = row.Path + ": ";
    for (std::size_t i = 0; i < row.Changes.size(); ++i) {
        const TFieldChange& c = row.Changes[i];
        text += (i ? ", " : "") + FieldName(c.Keyword) + " " + Quoted(c.Old) + " -> " + Quoted(c.New);
    }
    return text;
}

} // namespace session
