/*
 * Checks and carries out a batch rename in two steps that share the pattern parser. The refusal
 * function must have returned an empty string before the run, which uses the parsed pattern
 * without testing it. The run plans every file first, reports the rows left out, and only then
 * renames, so a dry run stops after the plan.
 */
#include "TagRename.h"

#include "platform/Charset.h"
#include "session/FileValues.h"
#include "session/RenameRun.h"

#include <unistd.h>

namespace {

// A path as it may be printed on `fd`.
std::string Shown(std::string_view text, int fd)
{
    // Asked once per process and indexed by descriptor, so fd must be 0, 1 or 2; entry 0 is fixed
    // to false.
    static const bool terminal[3] = {false, isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0};
    return terminal[fd] ? platform::EscapeForTerminal(text) : std::string(text);
}

} // namespace

std::string TagRenameRefusal(const TTagRename& options)
{
    if (const auto parse = session::ParsePattern(options.Pattern); !parse)
        return "--rename: " + parse.Error;
    if (std::string refusal = session::ReplacementRefusal(options.ReplaceWith, options.FatSafe); !refusal.empty())
        return "--replace-with: " + refusal;
    return {};
}

int RunTagRename(const TTagRename& options, const std::vector<std::string>& files, std::ostream& out,
                 std::ostream& err)
{
    const auto parse = session::ParsePattern(options.Pattern);
    const session::TNameOptions nameOptions{options.FatSafe, options.ReplaceWith};
    const session::TPlan plan =
        session::PlanRenames(files, parse.Pattern, nameOptions, session::FileValuesReader(parse.Pattern));
    int status = 0;
    for (const session::TPlanRow& row : plan.Rows) {
        if (row.LeftOut()) {
            err << "trackmill-tag: " << Shown(session::RowText(row), STDERR_FILENO) << '\n';
            // A row left out does not stop the others; it only turns the final status to 1.
            status = 1;
        } else if (options.DryRun && row.State == session::TPlanState::psRename) {
            out << Shown(session::RowText(row), STDOUT_FILENO) << '\n';
        }
    }
    if (options.DryRun)
        return status;
    const session::TRenameRecord record = session::RunPlan(plan);
    for (const std::string& failure : record.Failures) {
        err << "trackmill-tag: " << Shown(failure, STDERR_FILENO) << '\n';
        status = 1;
    }
    return status;
}
