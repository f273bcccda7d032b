// Follow: the list selects the file the player plays, so the tag panel
// shows the tag of what is heard. The player is not asked for it on its
// own: the remote's position readings bring the file along, and each meter
// tick looks at what the last one said.
//
// A selection made here is an ordinary one (the boxes are filled, the locks
// apply). It is made only when the player's file changes, so an entry the
// user picks meanwhile stays selected until the next track; and never while
// the user may lose an edit or a command is running.
#include "app/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <filesystem>

namespace {

std::string_view FileNamePart(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The same file on disk: the same device and inode (a link or another
// spelling of the path); false when either is missing.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

void TForm1::Follow1Click(QObject*)
{
    const bool on = Follow1->isChecked();
    FFollowed.clear();
    FFollowing = false; // the file playing now is selected at the next reading
    Remote->AskPlayingFile(on);
}

void TForm1::FollowPlayer()
{
    const TPlayingFile playing = Remote->PlayingFile();
    switch (playing.State) {
    case TPlayingFileState::pfUnknown:
        return; // nothing told yet
    case TPlayingFileState::pfNone:
    case TPlayingFileState::pfUnnamed:
        // Nothing playing, or a track that tells no file: nothing to select,
        // and Follow waits for the next file (never a box from the tick).
        FFollowing = false; // the same file, when it comes back, is followed again
        return;
    case TPlayingFileState::pfFile:
        break;
    }
    if (FFollowing && playing.Path == FFollowed)
        return;
    if (FollowMustWait())
        return;
    FFollowed = playing.Path;
    FFollowing = true;
    const int selected = ListBox1->ItemIndex();
    if (selected >= 0 && ListBox1->Get(selected) == playing.Path)
        return; // shown already
    int index = FindEntry(playing.Path);
    if (index < 0) {
        Session->Insert(-1, {playing.Path}, "Follow");
        index = ListBox1->Count() - 1;
    }
    ListBox1->setItemIndex(index);
    ListBox1->scrollTo(ListBox1->model()->index(index, 0));
    ListBox1Click(ListBox1);
}

// Waits while the user is typing in a text box or has changed a tag box
// without writing it, holds a selection of several entries, while a file
// loads, an entry is dragged, files from outside go in, a long command runs
// or has calls waiting for its end, or the tick runs inside another command
// (one that pumps messages or shows a box).
bool TForm1::FollowMustWait() const
{
    if (FTagEdited || FSelecting || ListBox1->Dragging() || Inserting() || LongCommand.Busy() ||
        FHandlersRunning > 1)
        return true;
    if (ListBox1->SelCount() > 1)
        return true; // the user's selection of several, for a batch write
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return false;
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(focus))
        return !memo->isReadOnly();
    return false;
}

// The entry of the file: the first spelled as the player spells it, else
// the first with the same file name that is the same file on disk; -1 for
// none.
int TForm1::FindEntry(const std::string& path) const
{
    const std::vector<std::string>& items = ListBox1->Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == path)
            return static_cast<int>(i);
    const std::string_view name = FileNamePart(path);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (FileNamePart(items[i]) == name && SameFile(items[i], path))
            return static_cast<int>(i);
    return -1;
}
