/*
 * Shows a session list as rows and turns mouse, keyboard and drop input into selection changes and
 * callbacks. Edits go to the session list, which reports them to the model as its watcher; the
 * model passes them on as Qt signals, and the delegate drops its elided texts on those same
 * signals. The selection itself lives in Qt's selection model, with FAnchor kept beside it as the
 * fixed end of Shift ranges. The mouse handlers replace those of QListView and share the press and
 * drag fields, so a press resets them before it sets its own. OnClick is fired from the input
 * handlers; selecting through setItemIndex or SelectRows does not fire it.
 */
#include "app/ListBox.h"

#include "platform/Errors.h"
#include "platform/FileUri.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

constexpr QChar kEllipsis(0x2026);

// True for every byte but a UTF-8 continuation byte (binary 10xxxxxx), so counting these bytes
// counts characters. In C3 A9, one character, C3 counts and A9 does not.
bool IsLeadByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// `text` as a row `width` pixels wide shows it, elided at the right. Only
// about as many characters as fit are laid out: a first guess from the
// font's average character width, doubled while the guess does not fill the
// row. A text within the guess goes to the style unchanged.
QString ElidedToRow(const QString& text, const QFontMetrics& metrics, int width)
{
    // A row 200 pixels wide with an average of 7 gives 28 * 5 / 4 + 2 = 37 characters. The lower
    // bound of 1 keeps a font that reports no average width from dividing by zero.
    qsizetype take = width / std::max(1, metrics.averageCharWidth()) * 5 / 4 + 2;
    while (take < text.size()) {
        // A cut after a high surrogate would split a character in two, so the cut moves back by
        // one.
        if (text.at(take - 1).isHighSurrogate())
            --take;
        // The ellipsis is added before measuring. If the result comes back unchanged, the part and
        // its ellipsis fit the row, so the guess was too small and is doubled, 37 to 74; otherwise
        // the shortened text is the answer.
        const QString part = text.left(take) + kEllipsis;
        const QString shown = metrics.elidedText(part, Qt::ElideRight, width);
        if (shown != part)
            return shown;
        take *= 2;
    }
    return text;
}

// Every row has the list's item height and no width of its own, so the row
// is as wide as the list and no entry's text is measured for it. A text
// longer than its row is elided here, once, and kept until the entries, the
// font or the width change: the style then lays out no more than a row
// shows, however long the entry.
class TListBoxDelegate final : public QStyledItemDelegate {
public:
    // The height is held by reference, so a new value set by FollowFont reaches sizeHint without a
    // call here. The int must outlive the delegate's use.
    TListBoxDelegate(const int& height, QAbstractItemModel* model, QObject* parent)
        : QStyledItemDelegate(parent), FHeight(height)
    {
        // The kept texts are keyed by row number. An insertion or removal shifts the rows after
        // it, so the whole map goes rather than single entries.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { FElided.clear(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { FElided.clear(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { FElided.clear(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FElided.clear(); });
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, FHeight}; }

protected:
    // The base class first fills the option, with the text from the model; that text is then
    // replaced by the kept or newly elided one before the style draws it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
        // Allows for the space the style leaves on both sides of an item's text. With a metric of
        // 2 the margin is 3, and a row 200 pixels wide leaves 194 for the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        const int width = option->rect.width() - 2 * margin;
        // The map holds texts for one width and one font at a time, so a change of either empties
        // it before the lookup.
        if (width != FWidth || option->font != FFont) {
            FElided.clear();
            FWidth = width;
            FFont = option->font;
        }
        if (auto it = FElided.find(index.row()); it != FElided.end()) {
            option->text = it->second;
            return;
        }
        const QString shown = ElidedToRow(option->text, option->fontMetrics, width);
        // A text that came back whole is not stored; it was cheap to handle and would only fill
        // the map.
        if (shown.size() != option->text.size()) {
            // Only elided texts are kept, and a list scrolled through keeps
            // at most a thousand of them.
            if (FElided.size() >= 1000)
                FElided.clear();
            FElided.emplace(index.row(), shown);
        }
        option->text = shown;
    }

private:
    const int& FHeight;
    // Mutable because initStyleOption is const and yet fills this cache, together with the width
    // and font it belongs to.
    mutable std::unordered_map<int, QString> FElided;
    mutable int FWidth = -1;
    mutable QFont FFont;
};

} // namespace

TListBoxModel::TListBoxModel(QObject* parent) : QAbstractListModel(parent)
{
    FOwn.setWatcher(this);
}

TListBoxModel::~TListBoxModel() = default;

// The old list is released before the new one is watched, which also makes setting the same list
// again work. The old list is still called here, so it must exist: call Detach before destroying a
// list that is shown. The reset around the switch makes views drop their old indexes.
void TListBoxModel::setList(session::TList& list)
{
    beginResetModel();
    FList->setWatcher(nullptr);
    FList = &list;
    FList->setWatcher(this);
    endResetModel();
}

int TListBoxModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an entry, and entries of a flat list have no children.
    return parent.isValid() ? 0 : FList->Count();
}

QVariant TListBoxModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FList->Count())
        return {};
    const std::string& text = FList->Items()[static_cast<std::size_t>(index.row())];
    // A text ends at its first zero byte, as the platform's controls end it;
    // only the characters a row can show are taken, whole.
    std::size_t end = 0;
    int characters = 0;
    // The loop stops at the lead byte of the first character too many, so the cut never falls
    // inside a character. With a limit of 2, "a", C3 B1, "b" stops at "b" with end 3, after two
    // whole characters.
    for (; end < text.size() && text[end] != '\0'; ++end)
        if (IsLeadByte(text[end]) && ++characters > ShownCharacters)
            break;
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(end));
    // Tells the two ways of stopping apart: at the limit more text follows and the ellipsis is
    // due, while at a zero byte or the end the text counts as complete.
    if (end < text.size() && text[end] != '\0')
        shown += kEllipsis;
    return shown;
}

void TListBoxModel::Changed(int first, int last)
{
    emit dataChanged(index(first), index(last), {Qt::DisplayRole});
}

TListBox::TListBox(QWidget* parent) : QListView(parent)
{
    setModel(&FModel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the view take one row's size for all of them instead of asking for each entry.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    // FItemHeight is still 0 here; FollowFont below sets it, and the delegate sees that through
    // its reference.
    setItemDelegate(new TListBoxDelegate(FItemHeight, &FModel, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    FollowFont();
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void TListBox::FollowFont()
{
    const int height = fontMetrics().height() + 1;
    // Every visible character is at least one pixel wide: a row never shows
    // more characters than it has pixels.
    FModel.ShownCharacters = std::max(width(), 1);
    // The layout is redone only for a new row height. A mere resize just renews the character
    // limit, which data reads at the next paint.
    if (height != FItemHeight) {
        FItemHeight = height;
        doItemsLayout();
    }
}

void TListBox::changeEvent(QEvent* event)
{
    // The base class goes first, so that FollowFont measures with the new font.
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FollowFont();
}

void TListBox::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    FollowFont();
}

void TListBox::Add(std::string text)
{
    List().Insert(Count(), {std::move(text)});
}

void TListBox::Insert(int index, std::string text)
{
    List().Insert(index, {std::move(text)});
}

void TListBox::InsertItems(int index, std::vector<std::string> texts)
{
    List().Insert(index, std::move(texts));
}

void TListBox::Delete(int index)
{
    List().Remove(index, index);
}

void TListBox::Clear()
{
    List().Replace({});
}

void TListBox::Assign(std::vector<std::string> items)
{
    List().Replace(std::move(items));
}

// The current entry can be unselected, for instance after a Ctrl click that took it out. With rows
// 2 and 7 still selected and row 4 just removed that way, the result is 2.
int TListBox::ItemIndex() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection->hasSelection())
        return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void TListBox::setItemIndex(int index)
{
    // Every index out of range, not just -1, clears the selection, the current entry and the
    // anchor.
    if (index < 0 || index >= Count()) {
        selectionModel()->clear();
        FAnchor = -1;
        return;
    }
    selectionModel()->setCurrentIndex(FModel.index(index), QItemSelectionModel::ClearAndSelect);
    FAnchor = index;
}

// The selection model keeps ranges in no promised order, so the rows are sorted and made unique.
// DeleteRows relies on this form.
std::vector<int> TListBox::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Changes neither the current entry nor FAnchor; callers set those themselves afterwards.
void TListBox::SelectRange(int first, int last, bool add)
{
    if (first > last)
        std::swap(first, last);
    const QItemSelection range(FModel.index(first), FModel.index(last));
    selectionModel()->select(range, add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

// Positions out of range are skipped. The current entry is set last and with NoUpdate, so it moves
// the focus frame without touching the selection; an invalid one leaves it where it was.
void TListBox::SelectRows(const std::vector<int>& rows, int current)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < Count())
            selection.select(FModel.index(row), FModel.index(row));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current >= 0 && current < Count())
        selectionModel()->setCurrentIndex(FModel.index(current), QItemSelectionModel::NoUpdate);
}

// Needs ascending rows without duplicates, as SelectedRows gives them. For 2, 3, 7 it removes 7
// first and then 2 to 3 in one step; working from the end keeps the positions still to be removed
// valid.
void TListBox::DeleteRows(const std::vector<int>& rows)
{
    selectionModel()->clear();
    FAnchor = -1;
    // From the end, one run of neighbouring entries at a time.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        List().Remove(rows[begin], rows[end - 1]);
        end = begin;
    }
}

int TListBox::ItemAtPos(const QPoint& point) const
{
    const QModelIndex at = indexAt(point);
    return at.isValid() ? at.row() : -1;
}

void TListBox::FireClick()
{
    if (OnClick)
        OnClick(this);
}

// Handles selection without the base class. Shift extends from the anchor, Ctrl toggles one entry,
// and a plain press selects at once unless it lands in a selection of several, which must survive
// for a possible drag.
void TListBox::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    FPressed = false;
    FDragging = false;
    FPressedInSelection = -1;
    // Other buttons leave the selection as it is.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int row = ItemAtPos(pos);
    FPressPos = pos;
    event->accept();
    if (row < 0)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QModelIndex at = FModel.index(row);
    if (modifiers & Qt::ShiftModifier) {
        // The anchor may be unset or lie past the end after entries were removed; the selected
        // entry, or else row 0, then stands in. It stays fixed between Shift clicks: from 3, a
        // click on 7 selects 3 to 7, and a next one on 1 selects 1 to 3.
        const int anchor = FAnchor >= 0 && FAnchor < Count() ? FAnchor : std::max(ItemIndex(), 0);
        SelectRange(anchor, row, modifiers & Qt::ControlModifier);
        FAnchor = anchor;
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        FireClick();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        // The clicked entry becomes current even when the toggle has just unselected it.
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::Toggle);
        FAnchor = row;
        // A selection emptied by the click has nothing to show.
        if (ItemIndex() >= 0)
            FireClick();
        return;
    }
    // Set for a plain press alone, so a press with Shift or Ctrl cannot start a drag.
    FPressed = true;
    if (selectionModel()->isSelected(at) && SelCount() > 1) {
        FPressedInSelection = row; // the release decides
        return;
    }
    setItemIndex(row);
    FireClick();
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed || !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The distance is horizontal plus vertical movement and must exceed the threshold: 3 and 2
    // make 5 and do not start a drag, 3 and 3 make 6 and do. Once begun, the drag goes on even if
    // the pointer returns.
    if (!FDragging && (pos - FPressPos).manhattanLength() > DragThreshold) {
        FDragging = true;
        setCursor(Qt::DragMoveCursor);
    }
    if (FDragging) {
        const bool accepted = rect().contains(pos) && (!OnDragOver || OnDragOver(this, this, pos.x(), pos.y()));
        setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }
    event->accept();
}

// The state is cleared before the callbacks run, so Dragging() is already false inside them.
// OnDragDrop comes first, and OnEndDrag follows whether or not the drop was taken.
void TListBox::EndDrag(const QPoint& pos, bool dropped)
{
    FDragging = false;
    FPressed = false;
    unsetCursor();
    if (dropped && OnDragDrop)
        OnDragDrop(this, this, pos.x(), pos.y());
    if (OnEndDrag)
        OnEndDrag(this, dropped ? this : nullptr, pos.x(), pos.y());
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && FDragging) {
        // Over the list itself a drop is offered to OnDragOver; anywhere else
        // there is no target.
        const bool over = rect().contains(pos);
        const bool accepted = over && OnDragOver && OnDragOver(this, this, pos.x(), pos.y());
        EndDrag(pos, accepted);
    } else if (event->button() == Qt::LeftButton && FPressedInSelection >= 0 && FPressedInSelection < Count()) {
        setItemIndex(FPressedInSelection);
        FireClick();
    }
    FPressedInSelection = -1;
    FPressed = false;
    event->accept();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    event->accept();
}

// moveCursor only works out the target, so the caller can still compare it with the current entry.
// An invalid target also gives -1.
int TListBox::KeyMove(const QKeyEvent& key)
{
    static const struct {
        int Key;
        CursorAction Action;
    } kMoves[] = {{Qt::Key_Up, MoveUp},     {Qt::Key_Down, MoveDown},         {Qt::Key_Home, MoveHome},
                  {Qt::Key_End, MoveEnd},   {Qt::Key_PageUp, MovePageUp},     {Qt::Key_PageDown, MovePageDown}};
    for (const auto& move : kMoves)
        if (move.Key == key.key()) {
            const QModelIndex to = moveCursor(move.Action, key.modifiers());
            return to.isValid() ? to.row() : -1;
        }
    return -1;
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // With an empty list there is no range to select, and the key falls through to the code below.
    if (Count() > 0 && event->matches(QKeySequence::SelectAll)) {
        const QModelIndex current = currentIndex();
        SelectRange(0, Count() - 1, false);
        if (current.isValid())
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        event->accept();
        FireClick();
        return;
    }
    // Arrow keys on the numeric pad carry the keypad modifier; without this mask they would miss
    // the branch below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        const int before = currentIndex().isValid() ? currentIndex().row() : -1;
        const int after = KeyMove(*event);
        if (after >= 0) {
            event->accept();
            if (modifiers == Qt::ShiftModifier) {
                // The anchor stays while the current entry moves: from 4, Shift+Down three times
                // selects 4 to 7, and Shift+Up then shrinks it to 4 to 6.
                const int anchor = FAnchor >= 0 && FAnchor < Count() ? FAnchor : std::max(before, 0);
                SelectRange(anchor, after, false);
                FAnchor = anchor;
                selectionModel()->setCurrentIndex(FModel.index(after), QItemSelectionModel::NoUpdate);
                scrollTo(FModel.index(after));
                FireClick();
            } else if (after != before || SelCount() != 1) {
                setItemIndex(after);
                scrollTo(FModel.index(after));
                FireClick();
            }
            return;
        }
    }
    // Keys not handled above, such as letters that search the list, go to the base class. If that
    // moved the current entry, the entry is made the sole selection before OnClick runs.
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    const int after = currentIndex().isValid() ? currentIndex().row() : -1;
    if (after >= 0 && after != before) {
        if (ItemIndex() != after || SelCount() != 1)
            setItemIndex(after);
        FireClick();
    }
}

// ---- Files dropped from other programs -------------------------------------------

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    if (!data || !data->hasFormat(UriListType))
        return {};
    const QByteArray list = data->data(UriListType);
    // The view points into the byte array, which must live until the call returns.
    return platform::LocalPathsOfUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

} // namespace

// Refuses when no handler is bound or the data holds no local path. Otherwise copy is preferred,
// then link, and a source that offers neither is refused. The action is set on the event for the
// source to read, so callers must use accept() and not acceptProposedAction(), which would put the
// proposed action back.
bool TListBox::AcceptFiles(QDropEvent* event) const
{
    if (!OnDropFiles || DroppedPaths(event->mimeData()).empty())
        return false;
    // Never a move: the source would delete what it dropped.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    return true;
}

void TListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptFiles(event))
        event->accept();
    else
        event->ignore();
}

void TListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptFiles(event))
        event->accept();
    else
        event->ignore();
}

void TListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

// The check is repeated because the drop is an event of its own and needs its action set again.
// Passing it also proves that OnDropFiles is bound and that there is at least one path.
void TListBox::dropEvent(QDropEvent* event)
{
    if (!AcceptFiles(event)) {
        event->ignore();
        return;
    }
    const std::vector<std::string> paths = DroppedPaths(event->mimeData());
    const QPoint pos = event->position().toPoint();
    event->accept();
    OnDropFiles(this, paths, pos.x(), pos.y());
}
