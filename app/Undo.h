// Edit > Undo: one level, for the running session. The last change of the
// files or of the list is kept here, with what it takes to go back: the
// entries of the list before a change of the list, the old and new names of
// a rename, the tag bytes of the files before a tag write (with each file's
// size and modification time after it, so a file changed since is left
// alone). TForm1 runs the commands (Undo.cpp); this is the record.
#pragma once

#include "id3v2/ID3v2Tag.h"

#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

class TUndo {
public:
    // The most tag bytes one command may keep; a command over it asks first.
    static constexpr std::int64_t TagBytesBound = std::int64_t(64) << 20;

    enum class TKind { None, List, Rename, Tags };

    struct TMove {
        std::string From, To; // the name before, the name after
    };
    struct TTagFile {
        std::string Path;
        id3v2::TTagBytes Before;
        std::int64_t Size = -1;  // after the write
        struct timespec Modified {};
    };

    TKind Kind() const { return FKind; }
    // "Rename All (27 files)"; empty when there is nothing to undo.
    const QString& Caption() const { return FCaption; }
    void Clear();

    void SetList(QString caption, std::vector<std::string> before);
    void SetRenames(QString caption, std::vector<TMove> moves);
    void SetTags(QString caption, std::vector<TTagFile> files);

    const std::vector<std::string>& ListBefore() const { return FList; }
    const std::vector<TMove>& Moves() const { return FMoves; }
    const std::vector<TTagFile>& TagFiles() const { return FTags; }

    // The bound a tag write keeps to; tests lower it.
    std::int64_t Bound = TagBytesBound;

    // Called whenever the record changes (the menu item follows it).
    std::function<void()> OnChange;

    // A file's size and modification time now; false when it cannot be read.
    static bool Facts(const std::string& path, std::int64_t& size, struct timespec& modified);

private:
    void Changed();
    TKind FKind = TKind::None;
    QString FCaption;
    std::vector<std::string> FList;
    std::vector<TMove> FMoves;
    std::vector<TTagFile> FTags;
};

// Keeps the tag bytes of the files a tag write is about to change. Keep()
// reads them first; past the bound it asks whether to write without undo
// (false: the user said no, nothing is to be written). Written(path) after
// each file written; the record is made at the end of the keeper's life if
// any file was written.
class TTagKeeper {
public:
    TTagKeeper(TUndo& undo, QString caption) : FUndo(undo), FCaption(std::move(caption)) {}
    ~TTagKeeper();
    bool Keep(const std::vector<std::string>& paths);
    void Written(const std::string& path);

private:
    TUndo& FUndo;
    QString FCaption;
    bool FKeeping = false;
    std::vector<TUndo::TTagFile> FBefore;
    std::vector<TUndo::TTagFile> FWritten;
    // A path's place in FBefore, then (once written) in FWritten + 1 as a
    // negative number.
    std::unordered_map<std::string, std::ptrdiff_t> FPlace;
};

// Records a change of the list: the entries when made; at the end of its
// life, if the list differs, the record to go back to them.
template <class TList>
class TListChange {
public:
    TListChange(TUndo& undo, const TList& list, QString caption)
        : FUndo(undo), FList(list), FCaption(std::move(caption)), FBefore(list.Items())
    {
    }
    ~TListChange()
    {
        if (FList.Items() != FBefore)
            FUndo.SetList(std::move(FCaption), std::move(FBefore));
    }

private:
    TUndo& FUndo;
    const TList& FList;
    QString FCaption;
    std::vector<std::string> FBefore;
};
