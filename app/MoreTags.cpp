// The "More Tags" panel: its controls, following the selection, and the
// edits it adds to a write. The read and the cover's decode run on the
// panel's own thread (MoreTagsRead.cpp); the cover buttons are in
// MoreTagsCover.cpp.
#include "app/MoreTags.h"

#include "platform/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>

#include <utility>

namespace {

// In the boxes this is only a placeholder, so their text stays empty; in the frames table it is
// the cell's real text and is marked by a flag beside it.
const QString kDifferent = QStringLiteral("(different)");

QString Q(const std::string& utf8)
{
    // The length is passed on, so a text with a zero character inside is not cut there.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text frame's or TXXX's key in an edit: "TCOP", "TXXX:description".
std::string FrameKey(const std::string& id, const std::string& description)
{
    // The description counts only for TXXX, where it tells several frames apart: TXXX with "mood"
    // gives "TXXX:mood", while TCOP gives "TCOP" whatever its description.
    return id == "TXXX" ? "TXXX:" + description : id;
}

// Text frames (T followed by three capitals or digits) and TXXX can be
// edited in place; everything else is kept as it is.
bool EditableId(const std::string& id)
{
    // TXXX passes this test as well, being a T and three capitals. "COMM" fails on its first
    // letter and "TP1" on its length.
    if (id.size() != 4 || id[0] != 'T')
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

enum TColumn { cId, cDescription, cValue, cColumns };

} // namespace

// Builds the controls, connects their signals to the edit state and ends with Clear(), so a new
// panel starts in the same state as one with nothing selected.
TMoreTags::TMoreTags(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoreTags"));
    FPool = new QThreadPool(this);
    // One thread runs the reads one after another. A newer read waits in the pool until the older
    // one notices the changed generation and returns.
    FPool->setMaxThreadCount(1);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    auto* caption = new QLabel(QStringLiteral("More Tags:"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    grid->addWidget(caption, 0, 0, 1, 6);

    const auto edit = [this](const char* name, int width) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        // A width of 0 leaves the box free to stretch with its grid columns.
        if (width > 0)
            box->setFixedWidth(width);
        return box;
    };
    TrackEdit = edit("TrackEdit", 36);
    TrackTotalEdit = edit("TrackTotalEdit", 36);
    DiscEdit = edit("DiscEdit", 36);
    DiscTotalEdit = edit("DiscTotalEdit", 36);
    AlbumArtistEdit = edit("AlbumArtistEdit", 0);
    ComposerEdit = edit("ComposerEdit", 0);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(3);
    numbers->addWidget(new QLabel(QStringLiteral("Track"), this));
    numbers->addWidget(TrackEdit);
    numbers->addWidget(new QLabel(QStringLiteral("/"), this));
    numbers->addWidget(TrackTotalEdit);
    numbers->addSpacing(8);
    numbers->addWidget(new QLabel(QStringLiteral("Disc"), this));
    numbers->addWidget(DiscEdit);
    numbers->addWidget(new QLabel(QStringLiteral("/"), this));
    numbers->addWidget(DiscTotalEdit);
    numbers->addStretch();
    grid->addLayout(numbers, 1, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Album artist"), this), 2, 0);
    grid->addWidget(AlbumArtistEdit, 2, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Composer"), this), 3, 0);
    grid->addWidget(ComposerEdit, 3, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Lyrics"), this), 4, 0, Qt::AlignTop);
    LyricsEdit = new QPlainTextEdit(this);
    LyricsEdit->setObjectName(QStringLiteral("LyricsEdit"));
    LyricsEdit->setFixedHeight(52);
    grid->addWidget(LyricsEdit, 4, 1, 1, 5);

    CoverImage = new QLabel(this);
    CoverImage->setObjectName(QStringLiteral("CoverImage"));
    // StartRead() takes this width as the side the cover is decoded to, so the label's size also
    // sets the thumbnail's.
    CoverImage->setFixedSize(ThumbnailSide, ThumbnailSide);
    CoverImage->setAlignment(Qt::AlignCenter);
    CoverImage->setFrameStyle(QFrame::Box | QFrame::Sunken);
    grid->addWidget(CoverImage, 5, 0, 2, 1);
    CoverInfo = new QLabel(this);
    CoverInfo->setObjectName(QStringLiteral("CoverInfo"));
    CoverInfo->setWordWrap(true);
    grid->addWidget(CoverInfo, 5, 1, 1, 5);
    const auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    CoverSetBtn = button("CoverSetBtn", "Picture...");
    CoverSaveBtn = button("CoverSaveBtn", "Save...");
    CoverRemoveBtn = button("CoverRemoveBtn", "Remove");
    auto* coverButtons = new QHBoxLayout;
    coverButtons->setSpacing(3);
    coverButtons->addWidget(CoverSetBtn);
    coverButtons->addWidget(CoverSaveBtn);
    coverButtons->addWidget(CoverRemoveBtn);
    grid->addLayout(coverButtons, 6, 1, 1, 5);

    FramesTable = new QTableWidget(0, cColumns, this);
    FramesTable->setObjectName(QStringLiteral("FramesTable"));
    FramesTable->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Description"), QStringLiteral("Value")});
    FramesTable->verticalHeader()->hide();
    FramesTable->verticalHeader()->setDefaultSectionSize(18);
    FramesTable->horizontalHeader()->setStretchLastSection(true);
    FramesTable->setColumnWidth(cId, 44);
    FramesTable->setColumnWidth(cDescription, 80);
    FramesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FramesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->addWidget(FramesTable, 7, 0, 1, 6);
    grid->setRowStretch(7, 1);
    FrameAddBtn = button("FrameAddBtn", "Add");
    FrameDeleteBtn = button("FrameDeleteBtn", "Delete");
    WriteBtn = button("MoreTagsWriteBtn", "Write ID3 Tag");
    auto* frameButtons = new QHBoxLayout;
    frameButtons->addWidget(FrameAddBtn);
    frameButtons->addWidget(FrameDeleteBtn);
    frameButtons->addStretch();
    frameButtons->addWidget(WriteBtn);
    grid->addLayout(frameButtons, 8, 0, 1, 6);

    const std::pair<QLineEdit*, TBox> boxes[] = {{TrackEdit, bTrack},           {TrackTotalEdit, bTrackTotal},
                                                 {DiscEdit, bDisc},             {DiscTotalEdit, bDiscTotal},
                                                 {AlbumArtistEdit, bAlbumArtist}, {ComposerEdit, bComposer}};
    // textEdited comes from typing and not from setText(), so these boxes need no FFilling test.
    // The init captures copy the pair's members, as the lambda outlives the array. Each box sets
    // its own bit: bDisc is 2, so typing there sets 1 << 2 = 4.
    for (const auto& [box, bit] : boxes)
        connect(box, &QLineEdit::textEdited, this, [this, box = box, bit = bit] {
            FEdited |= 1u << bit;
            box->setPlaceholderText(QString());
        });
    // Unlike textEdited, textChanged also comes when the program sets the text. Without the
    // FFilling test, showing a file's lyrics would count as an edit of them.
    connect(LyricsEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (FFilling)
            return;
        FEdited |= 1u << bLyrics;
        LyricsEdit->setPlaceholderText(QString());
    });
    // itemChanged also comes when the program fills or recolours a cell, so code that fills the
    // table must hold FFilling while it does so.
    connect(FramesTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FFilling)
            FrameEdited(item);
    });
    // Qt does not support exceptions leaving a slot, so the button handlers are wrapped here and a
    // std::exception ends as an error box.
    const auto guarded = [](std::function<void()> f) {
        return [f = std::move(f)] {
            try {
                f();
            } catch (const std::exception& e) {
                platform::ShowErrorBox(e.what());
            }
        };
    };
    connect(CoverSetBtn, &QPushButton::clicked, this, guarded([this] {
                platform::FileDialogRequest request;
                request.Title = "Front cover";
                request.Filter = "Pictures (*.jpg *.jpeg *.png)|*.jpg;*.jpeg;*.png|All|*";
                if (platform::CurrentDialogs().OpenFile(request))
                    SetCoverFromFile(request.FileName);
            }));
    connect(CoverSaveBtn, &QPushButton::clicked, this, guarded([this] { SaveCover(); }));
    connect(CoverRemoveBtn, &QPushButton::clicked, this, guarded([this] { RemoveCover(); }));
    connect(FrameAddBtn, &QPushButton::clicked, this, guarded([this] { AddFrameRow(); }));
    connect(FrameDeleteBtn, &QPushButton::clicked, this, guarded([this] { DeleteFrameRow(); }));
    Clear();
}

// The order matters: the new generation makes a running read stale, clear() drops those not yet
// started, and waitForDone() keeps the panel alive until the worker has stopped using its members.
// A result already posted is discarded by Qt along with its receiver.
TMoreTags::~TMoreTags()
{
    ++FGeneration; // a read that runs stops at its next file
    FPool->clear();
    FPool->waitForDone();
}

// Empties the controls and forgets every pending edit. It leaves FPaths, FGeneration and FReading
// alone; those belong to StartRead(). FFilling is held so that clearing the lyrics is not taken
// for an edit.
void TMoreTags::Clear()
{
    FFilling = true;
    for (QLineEdit* box : {TrackEdit, TrackTotalEdit, DiscEdit, DiscTotalEdit, AlbumArtistEdit, ComposerEdit}) {
        box->clear();
        box->setPlaceholderText(QString());
    }
    LyricsEdit->clear();
    LyricsEdit->setPlaceholderText(QString());
    FramesTable->setRowCount(0);
    FFilling = false;
    FEdited = 0;
    FNewCover.reset();
    FRemoveCover = false;
    FShownCover.reset();
    FCoverDiffers = false;
    FOtherPictures = false;
    FFrameEdits.clear();
    FShownFrameRows = 0;
    // A byte count of -1 stands for no picture, as in ShowRead(); 0 would be a picture without
    // data.
    ShowCover({}, {}, -1, {}, false, false);
}

void TMoreTags::Show(std::vector<std::string> paths)
{
    FPaths = std::move(paths);
    StartRead();
}

// Goes through StartRead(), so edits not yet written are dropped here too.
void TMoreTags::Refresh()
{
    StartRead();
}

// Starts a read for FPaths and returns at once; the panel stays empty until ShowRead() gets the
// result. With no files OnShown runs directly, before this returns.
void TMoreTags::StartRead()
{
    // Raised even when there are no files to read, so that a read still running for the previous
    // selection cannot fill the emptied panel.
    const std::uint64_t generation = ++FGeneration;
    Clear();
    if (FPaths.empty()) {
        FReading = false;
        if (OnShown)
            OnShown();
        return;
    }
    FReading = true;
    // Read here because widgets may not be touched from the pool's thread. The paths are copied
    // into the task for a like reason: FPaths may change while it runs.
    const int side = CoverImage->width();
    FPool->start([this, paths = FPaths, side, generation] {
        TMoreTagsRead read = ReadFiles(paths, side, generation, FGeneration);
        if (FGeneration.load() != generation)
            return;
        // Queued to the panel's own thread, where the controls may be changed. The lambda is
        // mutable so that the result, with its image and picture data, can be moved on.
        QMetaObject::invokeMethod(
            this, [this, read = std::move(read)]() mutable { ShowRead(std::move(read)); }, Qt::QueuedConnection);
    });
}

void TMoreTags::ShowRead(TMoreTagsRead read)
{
    // The worker's own check is not enough, as the selection may change while the result waits in
    // the event queue: result 3 is dropped if Show() has made the generation 4 by then. FReading
    // then stays true for the newer read.
    if (read.Generation != FGeneration.load())
        return; // a newer selection reads meanwhile
    FReading = false;
    // Covers the lyrics and the table, whose change signals would otherwise record the values just
    // read as edits.
    FFilling = true;
    const std::pair<QLineEdit*, const TMoreTagsRead::TValue*> boxes[] = {
        {TrackEdit, &read.TrackNumber}, {TrackTotalEdit, &read.TrackTotal},   {DiscEdit, &read.DiscNumber},
        {DiscTotalEdit, &read.DiscTotal}, {AlbumArtistEdit, &read.AlbumArtist}, {ComposerEdit, &read.Composer}};
    for (const auto& [box, value] : boxes) {
        box->setText(value->Differs ? QString() : Q(value->Text));
        box->setPlaceholderText(value->Differs ? kDifferent : QString());
        // Shows the start of a long text, as setText() leaves the cursor at its end.
        box->setCursorPosition(0);
    }
    LyricsEdit->setPlainText(read.Lyrics.Differs ? QString() : Q(read.Lyrics.Text));
    LyricsEdit->setPlaceholderText(read.Lyrics.Differs ? kDifferent : QString());
    FillFrames(read);
    FFilling = false;
    // Keeps the picture itself, not just its thumbnail, so the cover can be saved later with its
    // own bytes.
    FShownCover = read.Cover;
    FCoverDiffers = read.CoverDiffers;
    FOtherPictures = read.OtherPictures;
    ShowCover(read.Thumbnail, read.CoverPixels, read.Cover ? static_cast<std::int64_t>(read.Cover->Data.size()) : -1,
              read.CoverNote, read.CoverDiffers, read.Cover.has_value());
    if (!read.Errors.empty()) {
        QString text;
        for (const std::string& error : read.Errors)
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + Q(error);
        CoverInfo->setToolTip(text);
    }
    if (OnShown)
        OnShown();
}

// Fills one row per frame, plus a closing row when the first file has frames beyond the limit. The
// caller must hold FFilling, since setting the items raises itemChanged.
void TMoreTags::FillFrames(const TMoreTagsRead& read)
{
    FramesTable->setRowCount(static_cast<int>(read.Frames.size() + (read.MoreFrames ? 1 : 0)));
    int row = 0;
    for (const TMoreTagsRead::TFrameRow& frame : read.Frames) {
        const id3v2::TFrameEntry& e = frame.Entry;
        // Binary is negative for a frame with a text value and otherwise its size in bytes. Both
        // tests are needed: a frame can have a readable value and still not be a text frame.
        const bool editable = e.Binary < 0 && EditableId(e.Id);
        QString value;
        if (frame.Differs)
            value = kDifferent;
        else if (e.Binary >= 0)
            value = QStringLiteral("binary, %1 bytes").arg(e.Binary);
        else
            value = Q(e.Value);
        auto* id = new QTableWidgetItem(Q(e.Id));
        auto* description = new QTableWidgetItem(Q(e.Description));
        auto* text = new QTableWidgetItem(value);
        id->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        description->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // A text frame that differs between the files stays editable; typing a value replaces the
        // grey "(different)".
        text->setFlags(editable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable
                                : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (frame.Differs || e.Binary >= 0)
            text->setForeground(QColor(128, 128, 128));
        // The key is kept on the value cell, so FrameEdited() and DeleteFrameRow() find the
        // frame's entry in FFrameEdits without working it out again.
        text->setData(Qt::UserRole, QString::fromStdString(FrameKey(e.Id, e.Description)));
        // A "(different)" value is no text of the row's own.
        text->setData(Qt::UserRole + 1, frame.Differs);
        FramesTable->setItem(row, cId, id);
        FramesTable->setItem(row, cDescription, description);
        FramesTable->setItem(row, cValue, text);
        ++row;
    }
    // This row has an item in its first column only, spanned over the whole width. Code that takes
    // the cells of a row must therefore expect null for the other two.
    if (read.MoreFrames) {
        auto* more = new QTableWidgetItem(QStringLiteral("%1 more frames, kept").arg(read.MoreFrames));
        more->setFlags(Qt::ItemIsEnabled);
        FramesTable->setItem(row, cId, more);
        FramesTable->setSpan(row, cId, 1, cColumns);
    }
    FShownFrameRows = read.Frames.size();
}

// Records a changed cell in FFrameEdits. Whether the id cell is editable tells the two kinds of
// row apart: locked for a frame read from the tag, open for a row made by AddFrameRow().
void TMoreTags::FrameEdited(QTableWidgetItem* item)
{
    const int row = item->row();
    QTableWidgetItem* id = FramesTable->item(row, cId);
    QTableWidgetItem* description = FramesTable->item(row, cDescription);
    QTableWidgetItem* value = FramesTable->item(row, cValue);
    if (!id || !description || !value)
        return;
    const std::string frameId = id->text().toStdString();
    if (item->column() == cValue && !value->data(Qt::UserRole).toString().isEmpty() &&
        (id->flags() & Qt::ItemIsEditable) == 0) {
        // A frame of the tag: its key was fixed when it was shown.
        FFrameEdits[value->data(Qt::UserRole).toString().toStdString()] = value->text().toStdString();
        // These two changes raise itemChanged again and so re-enter this method. The repeat stores
        // the same value, and an item whose data does not change sends no signal, which ends it.
        value->setData(Qt::UserRole + 1, false);
        value->setForeground(palette().color(QPalette::Text));
        return;
    }
    // A row added: its key follows what is typed; an id that is no text
    // frame is said at the write.
    const QString oldKey = value->data(Qt::UserRole).toString();
    // The entry under the old key goes first, or a retyped id would leave both behind: changing
    // TCOP to TLAN erases "TCOP" and then stores "TLAN". With the id emptied, the row adds nothing
    // to the write.
    if (!oldKey.isEmpty())
        FFrameEdits.erase(oldKey.toStdString());
    if (frameId.empty())
        return;
    const std::string key = FrameKey(frameId, description->text().toStdString());
    value->setData(Qt::UserRole, QString::fromStdString(key));
    FFrameEdits[key] = value->text().toStdString();
}

void TMoreTags::AddFrameRow()
{
    const int row = FramesTable->rowCount() > static_cast<int>(FShownFrameRows) && FShownFrameRows < MaxFrameRows &&
                            FramesTable->columnSpan(static_cast<int>(FShownFrameRows), cId) > 1
                        ? static_cast<int>(FShownFrameRows)
                        : FramesTable->rowCount();
    // Keeps the starting cells from being recorded: a new row has no entry in FFrameEdits until
    // the user changes one of its cells.
    FFilling = true;
    FramesTable->insertRow(row);
    for (int column = 0; column < cColumns; ++column) {
        auto* item = new QTableWidgetItem(column == cId ? QStringLiteral("TXXX") : QString());
        // The editable id cell is what marks the row as added; FrameEdited() and DeleteFrameRow()
        // both rely on this flag.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        FramesTable->setItem(row, column, item);
    }
    FFilling = false;
    ++FShownFrameRows;
    FramesTable->setCurrentCell(row, cId);
    FramesTable->editItem(FramesTable->item(row, cId));
}

// Takes the current row out of the table and adjusts FFrameEdits to match. The files themselves
// are not touched here; a removed frame is an edit like the others.
void TMoreTags::DeleteFrameRow()
{
    const int row = FramesTable->currentRow();
    // currentRow() is -1 when no cell is current. The upper bound keeps out the closing "more
    // frames" row, which FShownFrameRows does not count.
    if (row < 0 || row >= static_cast<int>(FShownFrameRows))
        return;
    QTableWidgetItem* id = FramesTable->item(row, cId);
    QTableWidgetItem* value = FramesTable->item(row, cValue);
    if (!id || !value)
        return;
    // Copied out now, since removeRow() below deletes the items.
    const std::string key = value->data(Qt::UserRole).toString().toStdString();
    const bool added = (id->flags() & Qt::ItemIsEditable) != 0;
    if (!added && !(value->flags() & Qt::ItemIsEditable)) {
        platform::CurrentDialogs().MessageBox(
            "Warning", "Only text frames and TXXX frames can be deleted here; the " + id->text().toStdString() +
                           " frame is kept.",
            platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    // An added row is in no file yet, so forgetting its entry is enough. A frame of the tag needs
    // an entry with an empty text, which also replaces a value typed there before.
    if (added) {
        if (!key.empty())
            FFrameEdits.erase(key);
    } else {
        FFrameEdits[key] = std::string(); // an empty text removes the frame
    }
    FFilling = true;
    FramesTable->removeRow(row);
    FFilling = false;
    --FShownFrameRows;
}

// The number boxes are trimmed, so " 3 " gives "3"; the text boxes are returned as typed, spaces
// included.
QString TMoreTags::BoxText(TBox box) const
{
    switch (box) {
    case bTrack: return TrackEdit->text().trimmed();
    case bTrackTotal: return TrackTotalEdit->text().trimmed();
    case bDisc: return DiscEdit->text().trimmed();
    case bDiscTotal: return DiscTotalEdit->text().trimmed();
    case bAlbumArtist: return AlbumArtistEdit->text();
    case bComposer: return ComposerEdit->text();
    case bLyrics: return LyricsEdit->toPlainText();
    // This is the number of boxes and not a box; it is listed so that the switch names each value
    // of the enum.
    case bBoxes: break;
    }
    return {};
}

bool TMoreTags::Edited() const
{
    // Looks at what was touched, not at whether the value differs: a box typed in and put back by
    // hand still counts. An added row that was deleted again does not, as its entry is gone.
    return FEdited != 0 || FNewCover || FRemoveCover || !FFrameEdits.empty();
}

session::TTagEdits TMoreTags::EditsFor(const std::string& path) const
{
    // Starts from empty edits, so the result holds the panel's part alone; AddEditsFor() can also
    // add to edits the caller already has.
    session::TTagEdits edits;
    AddEditsFor(path, edits);
    return edits;
}
