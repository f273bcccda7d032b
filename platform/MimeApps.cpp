#include "platform/MimeApps.h"

#include "platform/Process.h"

#include <cstdlib>
#include <fstream>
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
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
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

bool IsOwnEntry(std::string_view id)
{
    return id == "trackmill.desktop" || id.ends_with("-trackmill.desktop") || id.ends_with(".trackmill.desktop");
}
} // namespace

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

std::string DesktopEntryExec(std::string_view desktopId)
{
    if (desktopId.empty() || desktopId.find("..") != std::string_view::npos)
        return {};
    std::vector<std::string> dirs;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome)
        dirs.emplace_back(dataHome);
    else if (const char* home = std::getenv("HOME"); home && *home)
        dirs.push_back(std::string(home) + "/.local/share");
    for (auto& d : SplitColon(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        dirs.push_back(d);

    // "vendor-app.desktop" may also live at "vendor/app.desktop".
    std::vector<std::string> names{std::string(desktopId)};
    std::string alt(desktopId);
    for (auto p = alt.find('-'); p != std::string::npos; p = alt.find('-', p + 1)) {
        std::string n = alt;
        n[p] = '/';
        names.push_back(n);
    }
    for (const auto& dir : dirs) {
        for (const auto& name : names) {
            std::ifstream in(dir + "/applications/" + name);
            if (!in)
                continue;
            std::string line;
            bool inMain = false;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty() && line.front() == '[') {
                    inMain = line == "[Desktop Entry]";
                    continue;
                }
                if (inMain && line.rfind("Exec", 0) == 0) {
                    const auto eq = line.find('=');
                    if (eq != std::string::npos && Trim(line.substr(4, eq - 4)).empty())
                        return Trim(line.substr(eq + 1));
                }
            }
            return {};
        }
    }
    return {};
}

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

std::string OpenCommandFor(std::string_view mimeType)
{
    if (auto& hook = CommandHook())
        return hook(mimeType);
    const std::string id = DefaultHandlerOf(mimeType);
    if (id.empty() || IsOwnEntry(id))
        return {};
    const std::string exec = DesktopEntryExec(id);
    return exec.empty() ? std::string() : RegistryStyleCommand(exec);
}

std::function<std::string(std::string_view)> SetOpenCommandHook(std::function<std::string(std::string_view)> hook)
{
    auto previous = std::move(CommandHook());
    CommandHook() = std::move(hook);
    return previous;
}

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
