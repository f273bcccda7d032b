// TListBox: the window's file list. A list view over the session's list
// (session/List.h), shown through a model that keeps no copy of the entries,
// with uniform item sizes, so a list of 100,000 entries is replaced in
// milliseconds. Several entries may be selected: Shift and Ctrl
// clicks, Shift with the arrow, Home, End and page keys, Ctrl+A. OnClick runs
// whenever the user changes the selection (mouse or keyboard) and an entry
// stays selected; with one entry selected the list behaves as a
// single-selection list box. Dragging the selected entries with the mouse
// runs the drag events of the list (the list is its own drag source, with
// the mouse alone); pressing an entry of a selection of several keeps the
// selection for the drag, and a release without a drag selects that entry
// alone. Files dropped from other programs (a file manager's text/uri-list
// of local file URIs) go to OnDropFiles.
//
// Rows are one line of the list's font high. An entry is painted on one
// line, elided at the right to what its row shows; only that much of it is
// ever laid out, so a row costs the same whatever its entry holds.
#pragma once

#include "session/List.h"

#include <QAbstractListModel>
#include <QListView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Shows a session list: told of each of its changes, it keeps none of its
// entries itself.
class TListBoxModel final : public QAbstractListModel, public session::TListWatcher {
public:
    explicit TListBoxModel(QObject* parent = nullptr);
    ~TListBoxModel() override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The list shown (at first one of the model's own).
    session::TList& List() const { return *FList; }
    void setList(session::TList& list);
    // Back to the model's own, empty list.
    void Detach() { setList(FOwn); }

    // The most characters a row can show: DisplayRole gives at most this many
    // of an entry (up to its first zero byte), then "\u2026" when it goes on.
    int ShownCharacters = 0;

    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }
    void BeginInsert(int first, int last) override { beginInsertRows(QModelIndex(), first, last); }
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(int first, int last) override { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemove() override { endRemoveRows(); }
    void Changed(int first, int last) override;

private:
    session::TList FOwn;
    session::TList* FList = &FOwn;
};

class TListBox : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    // The entries; reading or writing an index outside 0..Count-1 raises
    // platform::EListError "List index out of bounds (%d)".
    int Count() const { return FModel.List().Count(); }
    const std::string& Get(int index) const { return FModel.List().Get(index); }
    // Replaces one entry's text; the selected position stays.
    void Put(int index, std::string text) { FModel.List().Put(index, std::move(text)); }
    const std::vector<std::string>& Items() const { return FModel.List().Items(); }
    // The list shown: the window's session's. These edits change it
    // directly and make no step of undo; the session's commands do.
    session::TList& List() const { return FModel.List(); }
    void setList(session::TList& list) { FModel.setList(list); }
    // Shows a list of its own again (before the session's list goes).
    void Detach() { FModel.Detach(); }
    void Add(std::string text);
    void Insert(int index, std::string text);
    // Inserts all of `texts` before position `index` (Count(): at the end) in
    // one step; the selected entry stays selected.
    void InsertItems(int index, std::vector<std::string> texts);
    void Delete(int index);
    void Clear();
    // Replaces every entry at once; no entry is selected afterwards.
    void Assign(std::vector<std::string> items);

    // The current entry (the one with the focus frame) while it is
    // selected, else the first selected one; -1 when none is selected.
    int ItemIndex() const;
    // Selects the entry alone and makes it current; -1 selects none.
    void setItemIndex(int index);
    // The selected positions in ascending order, and how many there are.
    std::vector<int> SelectedRows() const;
    int SelCount() const { return static_cast<int>(SelectedRows().size()); }
    // Selects the given positions (any order); `current` becomes the
    // current entry.
    void SelectRows(const std::vector<int>& rows, int current);
    // Removes the entries at the given positions (ascending); no entry is
    // selected afterwards.
    void DeleteRows(const std::vector<int>& rows);

    // The entry under a point of the list; -1 when the point is below the
    // last entry (or outside every entry).
    int ItemAtPos(const QPoint& point) const;

    // Row height in pixels: the height of the list's font plus one pixel
    // (13 for the window's 11-pixel font); it follows every change of font.
    int ItemHeight() const { return FItemHeight; }

    // Events: fire only when bound.
    std::function<void(TListBox* Sender)> OnClick;
    std::function<void(TListBox* Sender)> OnDblClick;
    // Whether a drop of `Source` at a point of the list is accepted.
    std::function<bool(TListBox* Sender, QObject* Source, int X, int Y)> OnDragOver;
    std::function<void(TListBox* Sender, QObject* Source, int X, int Y)> OnDragDrop;
    // Target is the list when the drop was accepted there, otherwise null.
    std::function<void(TListBox* Sender, QObject* Target, int X, int Y)> OnEndDrag;

    // Files dropped from another program: their local paths in the order of
    // the drop, and the drop point. The copy action is asked for, so the
    // source never removes what it dropped.
    std::function<void(TListBox* Sender, const std::vector<std::string>& Paths, int X, int Y)> OnDropFiles;

    // The mouse moves this far with the button held before a drag begins.
    static constexpr int DragThreshold = 5;
    bool Dragging() const { return FDragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FollowFont();
    void FireClick();
    void EndDrag(const QPoint& pos, bool dropped);
    // Selects first..last (either order) alone, or adds them to the selection.
    void SelectRange(int first, int last, bool add);
    // The key's move of the current entry, or -1 for a key that moves none.
    int KeyMove(const QKeyEvent& key);
    // Whether a drag from outside brings files; asks for the copy action.
    bool AcceptFiles(QDropEvent* event) const;

    TListBoxModel FModel;
    int FItemHeight = 0;
    bool FPressed = false;
    bool FDragging = false;
    QPoint FPressPos;
    // Where a Shift click or Shift key extends the selection from.
    int FAnchor = -1;
    // An entry of a selection of several pressed without a modifier: the
    // release selects it alone unless a drag has begun.
    int FPressedInSelection = -1;
};
