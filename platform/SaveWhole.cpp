/*
 * Opens the target, then lends the replace's new descriptor to the caller's writer as a File; an
 * error text from either step becomes EFCreateError.
 */
#include "platform/SaveWhole.h"

#include "platform/Errors.h"
#include "platform/SafeReplace.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void SaveWhole(const std::string& fileName, const std::function<void(File&)>& write, bool append)
{
    TReplaceTarget target;
    if (std::string why = OpenReplaceTarget(fileName, target); !why.empty())
        throw EFCreateError(fileName, why);
    const std::string why = ReplaceTarget(target, [&](int fd) {
        File file;
        file.Attach(fd);
        // The descriptor stays ReplaceTarget's, so the File lets go of it on every way out, even
        // when write throws.
        struct Detach {
            File& F;
            ~Detach() { F.Detach(); }
        } detach{file};
        if (append && target.Exists) {
            File old;
            // A duplicate gives old a descriptor of its own, while target.Fd stays with target.
            old.Attach(::dup(target.Fd));
            if (!old.IsOpen())
                throw EInOutError(errno);
            char buffer[64 * 1024];
            while (const std::size_t got = old.Read(buffer, sizeof buffer))
                file.Write(buffer, got);
        }
        write(file);
    });
    if (!why.empty())
        throw EFCreateError(fileName, why);
}

} // namespace platform
