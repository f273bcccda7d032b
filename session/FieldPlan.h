// Batch changes of tag fields with a preview: tags from file names, letter
// case, find / replace. Each makes a plan: every file with the old and new
// value of each field it changes, or the reason it is left out; then the
// plan is written through the tag edit (session/TagEdit.h), file by file.
#pragma once

#include "session/NameMatch.h"
#include "session/RenamePlan.h"
#include "session/TagEdit.h"
#include "session/TextCase.h"

#include <string>
#include <string_view>
#include <vector>

namespace session {

struct TFieldChange {
    std::string Keyword; // "TITLE"
    std::string Old, New;
};

struct TFieldRow {
    std::string Path;
    std::vector<TFieldChange> Changes; // none: nothing to change
    std::string Reason;                // why it is left out ("" when it is not)
    TTagEdits Edits;                   // what a write of the row sets
    bool LeftOut() const { return !Reason.empty(); }
};

struct TFieldPlan {
    std::vector<TFieldRow> Rows; // one per file, in order (a file listed twice: once)
    bool Complete = true;        // false: stopped before every file was read
    std::size_t LeftOut() const;
    std::size_t Changed() const; // rows with changes that are not left out
};

// The fields a name is given by: "title", "artist", "album", "year",
// "comment", "track", "genre", "album-artist", "composer", "disc", or "all"
// (the text fields: title, artist, album, comment, genre, album-artist,
// composer). False for another name.
bool ParseFieldName(std::string_view name, std::vector<std::string>& keywords);
// "title" for "TITLE".
std::string FieldName(std::string_view keyword);

// Tags from the names: the fields the pattern reads from each path. A track
// read without its total keeps the total the file has.
TFieldPlan PlanFromNames(const std::vector<std::string>& paths, const TPattern& pattern,
                         const TProgress& progress = {});

// Each of the fields that has a value, in the letter case.
TFieldPlan PlanCase(const std::vector<std::string>& paths, const std::vector<std::string>& keywords, TCaseMode mode,
                    const std::vector<std::string>& smallWords = DefaultSmallWords(), const TProgress& progress = {});

// Each of the fields that has a value, with every match replaced.
TFieldPlan PlanReplace(const std::vector<std::string>& paths, const std::vector<std::string>& keywords,
                       const TReplace& replace, const TProgress& progress = {});

// Writes the rows that change something and are not left out: "PATH: reason"
// for each file not written.
std::vector<std::string> WriteFieldPlan(const TFieldPlan& plan, const TEditOptions& options,
                                        const TProgress& progress = {});

// "PATH: title \"Old\" -> \"New\", artist ..." for a row with changes,
// "PATH: reason" for one left out, "PATH: unchanged" otherwise.
std::string FieldRowText(const TFieldRow& row);

} // namespace session
