/*
 * Maps an address that yields a local path to pfFile and others to pfNone.
 */
#include "remote/PlayingFile.h"

#include "platform/FileUri.h"

TPlayingFile PlayingFileOfUri(std::string_view uri)
{
    if (auto path = platform::LocalPathOfFileUri(uri))
        return {TPlayingFileState::pfFile, std::move(*path)};
    return {TPlayingFileState::pfNone, {}};
}
