/*
 * Finds the desktop entry that opens a MIME type and turns its Exec value into an open command or
 * an argument list. The type leads to an entry id, the id to a file in the data folders, and the
 * file to its keys, read from disk again at each request. When the default is this program's own
 * entry, the registered handlers are walked instead. Two replaceable hooks are the shared state:
 * one stands in for the xdg-mime query, the other for the whole lookup.
 */
#include "platform/MimeApps.h"

#include "platform/DesktopExec.h"
#include "platform/Process.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

namespace platform {

namespace {
std::function<std::string(std::string_view)>& QueryHook()
{
    static std::function<std::string(std::string_view)> hook;
    return hook;
}
std::function<std::string(std::string_view)>& CommandHook()
{
    static std::function<std::string(std::string_view)> hook;
    return hook;
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    // For a blank or empty text both searches give npos, and substr at that position would throw,
    // so this case leaves early.
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> SplitColon(const char* value, const char* fallback)
{
    std::string_view s = value && *value ? value : fallback;
    std::vector<std::string> out;
    while (!s.empty()) {
        const auto c = s.find(':');
        // A colon at 0 means an empty part, which is skipped: "/a::/b" gives "/a" and "/b".
        if (c != 0)
            out.emplace_back(s.substr(0, c));
        if (c == std::string_view::npos)
            break;
        s.remove_prefix(c + 1);
    }
    return out;
}

// Exec line words, with the desktop entry's quoting rules.
std::vector<std::string> SplitExec(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from the text so that "" still counts as a word, an empty argument. For
    // example, "a b"c d gives the two words a bc and d.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a backslash keeps the next character literally, so \" does not close
            // the quote.
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// A base folder of the XDG scheme: $homeVar (or ~ + homeFallback), then
// each of the colon-separated $dirsVar (or dirsFallback).
std::vector<std::string> XdgDirs(const char* homeVar, const char* homeFallback, const char* dirsVar,
                                 const char* dirsFallback)
{
    std::vector<std::string> dirs;
    if (const char* own = std::getenv(homeVar); own && *own)
        dirs.emplace_back(own);
    else if (const char* home = std::getenv("HOME"); home && *home)
        dirs.push_back(std::string(home) + homeFallback);
    for (auto& d : SplitColon(std::getenv(dirsVar), dirsFallback))
        dirs.push_back(d);
    return dirs;
}

std::vector<std::string> DataDirs()
{
    return XdgDirs("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

// The value of `key` in the group `group` ("[Name]") of the key file
// `path`, its first occurrence: nothing when the file cannot be read, ""
// when the group or key is missing.
std::optional<std::string> KeyFileValue(const std::string& path, std::string_view group, std::string_view key)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inGroup = line == group;
            continue;
        }
        const auto eq = line.find('=');
        // Only the first '=' separates, so a value may contain more of them. The key has to match
        // whole: "Name[de]=x" does not answer for "Name".
        if (inGroup && eq != std::string::npos && Trim(std::string_view(line).substr(0, eq)) == key)
            return Trim(std::string_view(line).substr(eq + 1));
    }
    // An empty string rather than nothing: DesktopEntryPath uses the difference to tell a readable
    // file from one it cannot open.
    return std::string();
}

// Appends the ids of the list "id;id;..." under `key` in the group `group`
// of the key file `path`.
void ReadGroupEntry(const std::string& path, std::string_view group, std::string_view key,
                    std::vector<std::string>& ids)
{
    // The views below point into this value, so it has to outlive the loop.
    const std::optional<std::string> value = KeyFileValue(path, group, key);
    std::string_view rest = value ? std::string_view(*value) : std::string_view();
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        if (std::string id = Trim(rest.substr(0, semi)); !id.empty())
            ids.push_back(std::move(id));
        if (semi == std::string_view::npos)
            break;
        rest.remove_prefix(semi + 1);
    }
}

// The '-' or '.' before the name is required: "vendor-trackmill.desktop" counts as own,
// "mytrackmill.desktop" does not.
bool IsOwnEntry(std::string_view id)
{
    return id == "trackmill.desktop" || id.ends_with("-trackmill.desktop") || id.ends_with(".trackmill.desktop");
}
} // namespace

// A failed or timed-out xdg-mime run looks the same as having no default. RunCapture may handle
// window messages while it waits.
std::string DefaultHandlerOf(std::string_view mimeType)
{
    if (auto& hook = QueryHook())
        return hook(mimeType);
    const auto out = RunCapture("xdg-mime", {"query", "default", std::string(mimeType)});
    return out ? Trim(*out) : std::string();
}

std::function<std::string(std::string_view)> SetMimeQueryHook(std::function<std::string(std::string_view)> hook)
{
    auto previous = std::move(QueryHook());
    QueryHook() = std::move(hook);
    return previous;
}

namespace {
// The file of the desktop entry `desktopId`, "" when none is found.
std::string DesktopEntryPath(std::string_view desktopId)
{
    // The id becomes part of a file path, so one with ".." is refused before it could lead out of
    // the applications folders.
    if (desktopId.empty() || desktopId.find("..") != std::string_view::npos)
        return {};
    const std::vector<std::string> dirs = DataDirs();

    // "vendor-app.desktop" may also live at "vendor/app.desktop".
    std::vector<std::string> names{std::string(desktopId)};
    // One dash at a time is replaced, starting from the unchanged id: "a-b-c.desktop" also gives
    // "a/b-c.desktop" and "a-b/c.desktop".
    std::string alt(desktopId);
    for (auto p = alt.find('-'); p != std::string::npos; p = alt.find('-', p + 1)) {
        std::string n = alt;
        n[p] = '/';
        names.push_back(n);
    }
    for (const auto& dir : dirs)
        for (const auto& name : names) {
            const std::string path = dir + "/applications/" + name;
            // This tests whether the file could be read, not whether it has an Exec value, so the
            // path returned may be that of an entry with an empty Exec.
            if (KeyFileValue(path, "[Desktop Entry]", "Exec"))
                return path;
        }
    return {};
}

std::string EntryValue(const std::string& path, std::string_view key)
{
    return KeyFileValue(path, "[Desktop Entry]", key).value_or(std::string());
}

// The default handler of the type, passing over this program's own entry.
std::string PlayerEntryOf(std::string_view mimeType)
{
    const std::string id = DefaultHandlerOf(mimeType);
    if (id.empty())
        return {};
    // Another program as the default is final: when its entry file is not found the result is "",
    // with no move to the next handler.
    if (!IsOwnEntry(id))
        return DesktopEntryPath(id);
    for (const auto& next : RegisteredHandlersOf(mimeType))
        if (!IsOwnEntry(next))
            if (std::string path = DesktopEntryPath(next); !path.empty() && !EntryValue(path, "Exec").empty())
                return path;
    return {};
}
} // namespace

std::string DesktopEntryExec(std::string_view desktopId)
{
    const std::string path = DesktopEntryPath(desktopId);
    return path.empty() ? std::string() : EntryValue(path, "Exec");
}

TStartCommand StartCommandFor(std::string_view mimeType)
{
    TStartCommand command;
    if (auto& hook = CommandHook()) {
        // An open command in place of the database: its words, "%1" left out.
        for (std::string& a : ExecArguments(hook(mimeType)))
            if (a != "%1")
                command.Arguments.push_back(std::move(a));
        return command;
    }
    const std::string path = PlayerEntryOf(mimeType);
    if (path.empty())
        return command;
    // Entry is set once a file is found, even if its Exec is empty, so it does not by itself show
    // that there is something to start.
    command.Entry = path;
    command.Arguments = ExecArguments(EntryValue(path, "Exec"),
                                      {EntryValue(path, "Icon"), EntryValue(path, "Name"), path});
    command.WorkingDir = EntryValue(path, "Path");
    return command;
}

// Splits the line, quotes the program and rewrites the remaining words one by one. With player
// found in /usr/bin, player -q %U becomes "/usr/bin/player" -q "%1".
std::string RegistryStyleCommand(std::string_view execLine)
{
    const auto words = SplitExec(execLine);
    if (words.empty())
        return {};
    std::string program = FindOnPath(words[0]);
    if (program.empty())
        program = words[0];
    std::string command = "\"" + program + "\"";
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        std::string arg;
        bool fileCode = false;
        for (std::size_t k = 0; k < w.size(); ++k) {
            if (w[k] == '%' && k + 1 < w.size()) {
                const char code = w[++k];
                if (code == '%')
                    arg += '%';
                else if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
                    fileCode = true;
                continue; // other field codes are dropped
            }
            arg += w[k];
        }
        // A word with a file code is replaced as a whole by the placeholder, quoted so that a path
        // with spaces remains one argument.
        if (fileCode) {
            command += " \"%1\"";
            continue;
        }
        if (arg.empty())
            continue;
        command += ' ';
        command += arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
    }
    return command;
}

std::vector<std::string> RegisteredHandlersOf(std::string_view mimeType)
{
    const std::vector<std::string> configDirs = XdgDirs("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
    std::vector<std::string> appDirs;
    for (auto& d : DataDirs())
        appDirs.push_back(d + "/applications");

    // The desktop's own lists come first in each folder.
    std::vector<std::string> listNames;
    // The variable may name several desktops: "Foo:Bar" gives "foo-mimeapps.list" and then
    // "bar-mimeapps.list".
    for (std::string desktop : SplitColon(std::getenv("XDG_CURRENT_DESKTOP"), "")) {
        for (char& c : desktop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        listNames.push_back(desktop + "-mimeapps.list");
    }
    listNames.emplace_back("mimeapps.list");

    // Each kind is gathered over all folders before the merge, because a removal can stand in a
    // later file than the association it removes.
    std::vector<std::string> defaults, added, cached, removed;
    std::vector<std::string> folders = configDirs;
    folders.insert(folders.end(), appDirs.begin(), appDirs.end());
    for (const auto& folder : folders) {
        for (const auto& name : listNames) {
            ReadGroupEntry(folder + "/" + name, "[Default Applications]", mimeType, defaults);
            ReadGroupEntry(folder + "/" + name, "[Added Associations]", mimeType, added);
            ReadGroupEntry(folder + "/" + name, "[Removed Associations]", mimeType, removed);
        }
    }
    for (const auto& folder : appDirs)
        ReadGroupEntry(folder + "/mimeinfo.cache", "[MIME Cache]", mimeType, cached);

    std::vector<std::string> ids;
    // Appends ids not yet in the result, so the first mention fixes an id's rank. With defaults a,
    // added b and a, cached c and removed c, the result is a, b.
    auto take = [&](const std::vector<std::string>& from, bool removable) {
        for (const auto& id : from) {
            if (removable && std::find(removed.begin(), removed.end(), id) != removed.end())
                continue;
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    };
    take(defaults, false);
    take(added, true);
    take(cached, true);
    return ids;
}

std::string OpenCommandFor(std::string_view mimeType)
{
    // The hook answers before DefaultHandlerOf is reached, so a query hook has no effect here
    // while this one is set.
    if (auto& hook = CommandHook())
        return hook(mimeType);
    // This program registers for the type as well; on a desktop where no
    // player was chosen it can be the default. The player is the next one.
    const std::string path = PlayerEntryOf(mimeType);
    const std::string exec = path.empty() ? std::string() : EntryValue(path, "Exec");
    return exec.empty() ? std::string() : RegistryStyleCommand(exec);
}

std::function<std::string(std::string_view)> SetOpenCommandHook(std::function<std::string(std::string_view)> hook)
{
    auto previous = std::move(CommandHook());
    CommandHook() = std::move(hook);
    return previous;
}

// For "/usr/bin/player" "%1" the cut leaves the placeholder's opening quote, which the loop drops,
// and the space before it stays at the end. Without "%1" the search gives npos and the whole
// command is kept.
std::string StripOpenCommand(std::string_view command)
{
    command = command.substr(0, command.find("%1"));
    std::string program;
    program.reserve(command.size());
    for (char c : command)
        if (c != '"')
            program.push_back(c);
    return program;
}

} // namespace platform
