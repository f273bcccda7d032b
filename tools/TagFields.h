// trackmill-tag --from-name, --case and --replace: fields of many files
// changed at once, through the same plans as the window's (a preview of
// every change, then the tag edit file by file).
#pragma once

#include "session/TagEdit.h"

#include <ostream>
#include <string>
#include <vector>

struct TTagFields {
    enum class TKind { FromName, Case, Replace } Kind = TKind::FromName;
    std::string Argument; // the pattern, FIELD=MODE or FIELD=FIND=REPLACEMENT
    bool Regex = false;
    bool DryRun = false;
};

// Why the options cannot be used ("" when they can).
std::string TagFieldsRefusal(const TTagFields& options);

// Changes the files (or, with DryRun, prints "FILE: field "old" -> "new",
// ..." a line on `out` and changes nothing). Each file left out or not
// written gets a line "trackmill-tag: FILE: reason" on `err`. Returns 0, or 1
// when any file was left out or not written.
int RunTagFields(const TTagFields& options, const session::TEditOptions& write, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err);
