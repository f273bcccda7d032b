/*
 * Runs a scan from its settings to its final event and keeps the results. Execute clears the old
 * results, compiles the masks, picks the top folders for the chosen scope and hands each to
 * ScanFolder, which calls AddFound for every entry that qualifies. One Walk object carries the
 * masks, the required attributes and the folders already entered through the whole scan. The
 * comparison defined here decides both the sorted order and what counts as a duplicate.
 */
#include "filescan/FilesScn.h"

#include "filescan/FolderWalk.h"
#include "platform/Drives.h"
#include "platform/Mounts.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace filescan {

namespace {

// A text as lower-case wide characters of the current locale; a byte the
// locale cannot decode stands for itself.
std::wstring FoldedWide(std::string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < s.size()) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
        // mbrtowc reports errors and incomplete sequences as huge values, so one comparison with
        // the bytes left catches both.
        if (n == 0 || n > s.size() - i) { // a zero byte, or undecodable
            wc = static_cast<unsigned char>(s[i]);
            state = std::mbstate_t{};
            i += 1;
        } else {
            i += n;
        }
        out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc)));
    }
    return out;
}

} // namespace

// For example, " *.mp3 , a b*.wav," gives the two masks "*.mp3" and "a b*.wav".
std::vector<TMultiMask> BuildMasks(std::string_view fileMask)
{
    std::vector<TMultiMask> masks;
    std::string current;
    auto add = [&] {
        while (!current.empty() && current.back() == ' ')
            current.pop_back();
        if (!current.empty()) // a leading comma or two in a row: no mask
            masks.emplace_back(current);
        current.clear();
    };
    for (const char c : fileMask) {
        if (c == ' ' && current.empty())
            continue;
        if (c == ',')
            add();
        else
            current += c;
    }
    // The last mask has no comma after it to trigger add.
    if (!fileMask.empty() && fileMask.back() != ',')
        add();
    return masks;
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return {};
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (folder.back() != '/')
        path += '/';
    path += name;
    return path;
}

int CompareFileNames(std::string_view a, std::string_view b)
{
    const std::wstring fa = FoldedWide(a), fb = FoldedWide(b);
    // wcscoll stops at a zero character; paths hold none.
    const int c = std::wcscoll(fa.c_str(), fb.c_str());
    if (c != 0)
        return c;
    // Without this tie-break "A" and "a" could compare equal, and the duplicate test in AddFound
    // relies on only identical paths doing so.
    return a.compare(b);
}

void TFilesScan::setSortedList(bool value)
{
    // Entries already present are only reordered; equal paths among them stay.
    if (value && !FSortedList)
        std::stable_sort(FFilesList.begin(), FFilesList.end(),
                         [](const std::string& x, const std::string& y) { return CompareFileNames(x, y) < 0; });
    FSortedList = value;
}

// Counts the entry even when no list is built or the path is dropped as a duplicate, so FilesCount
// can exceed the length of the list.
void TFilesScan::AddFound(const std::string& path, std::uint32_t size)
{
    // Both totals wrap as the signed 32-bit integers of the events do.
    FFilesCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(FFilesCount) + 1u);
    // Unsigned addition wraps where signed overflow would be undefined: two sizes of 3000000000
    // total 1705032704.
    FFilesSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(FFilesSize) + size);
    if (!FBuildList)
        return;
    if (!FSortedList) {
        FFilesList.push_back(path);
        return;
    }
    const auto at = std::lower_bound(FFilesList.begin(), FFilesList.end(), path,
                                     [](const std::string& x, const std::string& y) { return CompareFileNames(x, y) < 0; });
    if (at != FFilesList.end() && *at == path)
        return;
    FFilesList.insert(at, path);
}

void TFilesScan::Execute()
{
    // Cleared before the masks are compiled, so a malformed mask leaves empty results, not those
    // of the previous scan.
    FFilesList.clear();
    FFilesCount = 0;
    FFilesSize = 0;
    FStopped = false;
    FTooDeepFolders = 0;

    Walk walk;
    walk.Masks = BuildMasks(FFileMask);

    switch (FScanOptions) {
    case soGlobal: {
        walk.Drives = platform::ListDrives();
        walk.DrivesRead = true;
        // Roots are gathered first so that DriveRoots is complete before any walk meets another
        // drive's mount point.
        std::vector<std::string> roots;
        for (const platform::Drive& d : walk.Drives) {
            if (!platform::IsScannedDriveType(d.Type))
                continue;
            roots.push_back(d.Root);
            struct stat st;
            if (stat(d.Root.c_str(), &st) == 0)
                walk.DriveRoots.insert({st.st_dev, st.st_ino});
        }
        walk.StayOnVolume = true;
        for (const std::string& root : roots) {
            if (FStopped)
                break;
            // Copied anew for each drive: a handler's change to Attributes takes effect from the
            // next root.
            walk.Required = FAttributes;
            ScanFolder(walk, root, nullptr);
        }
        break;
    }
    case soSpecifiedDisk: {
        std::string root;
        if (!FScanDir.empty()) {
            // The volume of the folder itself, links resolved.
            char* real = realpath(FScanDir.c_str(), nullptr);
            // If the path cannot be resolved, the folder is looked up as given.
            root = platform::MountPointOf(real ? std::string_view(real) : std::string_view(FScanDir));
            std::free(real);
        }
        walk.StayOnVolume = true;
        walk.Required = FAttributes;
        ScanFolder(walk, root, nullptr);
        break;
    }
    case soSpecifiedDir: {
        const std::string dir = FScanDir; // a handler may change ScanDir meanwhile
        walk.Required = FAttributes;
        ScanFolder(walk, dir, nullptr);
        break;
    }
    }

    walk.Masks.clear();
    // Also reached after Stop, but not when a handler throws.
    if (OnEndProcess)
        OnEndProcess(this, FFilesList, FFilesCount, FFilesSize);
}

} // namespace filescan
