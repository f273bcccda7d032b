#include "app/ListBox.h"

#include "platform/Errors.h"
#include "platform/FileUri.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <iterator>

namespace {

// Every row has the list's item height.
class TFixedHeightDelegate final : public QStyledItemDelegate {
public:
    TFixedHeightDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), FHeight(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(FHeight);
        return size;
    }

private:
    const int& FHeight;
};

} // namespace

int TListBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Items.size());
}

QVariant TListBoxModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(Items.size()))
        return {};
    const std::string& text = Items[static_cast<std::size_t>(index.row())];
    // A text ends at its first zero byte, as the platform's controls end it.
    const std::size_t end = text.find('\0');
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(end == std::string::npos ? text.size() : end));
}

void TListBoxModel::Replace(std::vector<std::string> items)
{
    beginResetModel();
    Items = std::move(items);
    endResetModel();
}

void TListBoxModel::Insert(int index, std::string text)
{
    beginInsertRows(QModelIndex(), index, index);
    Items.insert(Items.begin() + index, std::move(text));
    endInsertRows();
}

void TListBoxModel::Insert(int index, std::vector<std::string> texts)
{
    if (texts.empty())
        return;
    beginInsertRows(QModelIndex(), index, index + static_cast<int>(texts.size()) - 1);
    Items.insert(Items.begin() + index, std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    endInsertRows();
}

void TListBoxModel::Remove(int index)
{
    beginRemoveRows(QModelIndex(), index, index);
    Items.erase(Items.begin() + index);
    endRemoveRows();
}

void TListBoxModel::Changed(int index)
{
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

TListBox::TListBox(QWidget* parent) : QListView(parent)
{
    setModel(&FModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setItemDelegate(new TFixedHeightDelegate(FItemHeight, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void TListBox::setItemHeight(int height)
{
    FItemHeight = height;
    doItemsLayout();
}

void TListBox::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::EListError(index);
}

const std::string& TListBox::Get(int index) const
{
    CheckIndex(index);
    return FModel.Items[static_cast<std::size_t>(index)];
}

void TListBox::Put(int index, std::string text)
{
    CheckIndex(index);
    FModel.Items[static_cast<std::size_t>(index)] = std::move(text);
    FModel.Changed(index);
}

void TListBox::Add(std::string text)
{
    FModel.Insert(Count(), std::move(text));
}

void TListBox::Insert(int index, std::string text)
{
    if (index < 0 || index > Count())
        throw platform::EListError(index);
    FModel.Insert(index, std::move(text));
}

void TListBox::InsertItems(int index, std::vector<std::string> texts)
{
    if (index < 0 || index > Count())
        throw platform::EListError(index);
    FModel.Insert(index, std::move(texts));
}

void TListBox::Delete(int index)
{
    CheckIndex(index);
    FModel.Remove(index);
}

void TListBox::Clear()
{
    FModel.Replace({});
}

void TListBox::Assign(std::vector<std::string> items)
{
    FModel.Replace(std::move(items));
}

int TListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::setItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(FModel.index(index));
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

void TListBox::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int row = ItemAtPos(pos);
    FPressed = row >= 0;
    FDragging = false;
    FPressPos = pos;
    if (row >= 0) {
        setCurrentIndex(FModel.index(row));
        FireClick();
    }
    event->accept();
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed || !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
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
    }
    FPressed = false;
    event->accept();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    event->accept();
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    const int after = currentIndex().isValid() ? currentIndex().row() : -1;
    if (after >= 0 && after != before) {
        if (ItemIndex() != after)
            setCurrentIndex(FModel.index(after));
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
    return platform::LocalPathsOfUriList(std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

} // namespace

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
