/*
 * Carries out one change of tag fields over a list of files: filling fields from file names,
 * changing letter case or replacing text. Parse turns the option text into a pattern, field
 * keywords and mode, or into an error. TagFieldsRefusal returns that error, while RunTagFields
 * does not look at it, so a caller needs an empty refusal before the run. The run builds a plan,
 * reports the rows left out, and then prints or writes the rest.
 */
#include "TagFields.h"

#include "platform/Charset.h"
#include "session/FieldPlan.h"

#include <unistd.h>

namespace {

// Escapes text only for a terminal; a pipe or file gets the bytes unchanged. The check is made
// once, at the first call, and fd must be 0 to 2 because it indexes the table.
std::string Shown(std::string_view text, int fd)
{
    static const bool terminal[3] = {false, isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0};
    return terminal[fd] ? platform::EscapeForTerminal(text) : std::string(text);
}

// The parts of FIELD=REST.
bool SplitField(const std::string& argument, std::string& field, std::string& rest)
{
    // Only the first = splits, so "title=a=b" leaves "a=b" as the rest.
    const std::size_t eq = argument.find('=');
    if (eq == std::string::npos)
        return false;
    field = argument.substr(0, eq);
    rest = argument.substr(eq + 1);
    return true;
}

// An empty Error means the argument was accepted; beyond that only the members the chosen kind
// needs are filled.
struct TParsed {
    std::string Error;
    session::TPattern Pattern;
    std::vector<std::string> Keywords;
    session::TCaseMode Mode = session::TCaseMode::cmTitle;
    session::TReplace Replace;
};

TParsed Parse(const TTagFields& o)
{
    TParsed p;
    switch (o.Kind) {
    case TTagFields::TKind::FromName: {
        auto parse = session::ParsePattern(o.Argument);
        if (!parse)
            p.Error = "--from-name: " + parse.Error;
        else if (std::string refusal = session::NameMatchRefusal(parse.Pattern); !refusal.empty())
            p.Error = "--from-name: " + refusal;
        // Moved last, since the checks above still read parse.
        p.Pattern = std::move(parse.Pattern);
        break;
    }
    case TTagFields::TKind::Case: {
        std::string field, mode;
        if (!SplitField(o.Argument, field, mode) || !session::ParseFieldName(field, p.Keywords) ||
            !session::ParseCaseMode(mode, p.Mode))
            p.Error = "--case: FIELD=title|sentence|lower|upper, FIELD one of title, artist, album, year, comment, "
                      "track, genre, album-artist, composer, disc, all; not " + o.Argument;
        break;
    }
    case TTagFields::TKind::Replace: {
        std::string field, rest;
        if (!SplitField(o.Argument, field, rest) || !session::ParseFieldName(field, p.Keywords) ||
            rest.find('=') == std::string::npos) {
            p.Error = "--replace: FIELD=FIND=REPLACEMENT, FIELD one of title, artist, album, year, comment, track, "
                      "genre, album-artist, composer, disc, all; not " + o.Argument;
            break;
        }
        // FIND ends at the next =, so "title=a=b=c" finds "a" and puts in "b=c".
        p.Replace = {rest.substr(0, rest.find('=')), rest.substr(rest.find('=') + 1), o.Regex};
        if (std::string refusal = session::ReplaceRefusal(p.Replace); !refusal.empty())
            p.Error = "--replace: " + refusal;
        break;
    }
    }
    return p;
}

} // namespace

std::string TagFieldsRefusal(const TTagFields& options)
{
    return Parse(options).Error;
}

// Returns 1 if any file was left out or failed to write, else 0; the other files are still
// handled.
int RunTagFields(const TTagFields& options, const session::TEditOptions& write, const std::vector<std::string>& files,
                 std::ostream& out, std::ostream& err)
{
    const TParsed p = Parse(options);
    session::TFieldPlan plan;
    switch (options.Kind) {
    case TTagFields::TKind::FromName: plan = session::PlanFromNames(files, p.Pattern); break;
    case TTagFields::TKind::Case: plan = session::PlanCase(files, p.Keywords, p.Mode); break;
    case TTagFields::TKind::Replace: plan = session::PlanReplace(files, p.Keywords, p.Replace); break;
    }
    int status = 0;
    for (const session::TFieldRow& row : plan.Rows) {
        if (row.LeftOut()) {
            err << "trackmill-tag: " << Shown(session::FieldRowText(row), STDERR_FILENO) << '\n';
            status = 1;
        } else if (options.DryRun && !row.Changes.empty()) {
            out << Shown(session::FieldRowText(row), STDOUT_FILENO) << '\n';
        }
    }
    // Leaves before the only step that writes.
    if (options.DryRun)
        return status;
    for (const std::string& failure : session::WriteFieldPlan(plan, write)) {
        err << "trackmill-tag: " << Shown(failure, STDERR_FILENO) << '\n';
        status = 1;
    }
    return status;
}
