// A temporary folder for one test, removed with everything in it afterwards,
// and small helpers to put real files into it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport {

// Creates a uniquely named folder in the constructor and deletes the whole tree in the destructor,
// so files in it last as long as the object. Path() and operator/ give the names that can be
// passed to WriteFile and ReadFile, which are free functions and take any path. Copying is deleted
// because two owners would remove the same folder.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "trackmill-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real name only
        // after this call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        FPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Make every folder writable again so the tree can go.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // is_directory follows links, so the symlink check keeps permissions outside the tree
            // unchanged.
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        }
        // The iterator does not visit the root itself.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string operator/(std::string_view name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

inline void WriteFile(const std::string& path, std::string_view bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
