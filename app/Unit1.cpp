#include "app/Unit1.h"

#include "app/ElidedTexts.h"
#include "app/Selection.h"

#include "platform/Errors.h"
#include "session/FolderLoad.h"
#include "platform/Charset.h"
#include "widgets/FlatButton.h"
#include "widgets/Maker.h"
#include "widgets/SecretPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <exception>
#include <iterator>

static void InitResources()
{
    Q_INIT_RESOURCE(Unit1);
}

TForm1::TForm1(std::unique_ptr<TPlayerLink> link, std::unique_ptr<vumeter::TPeakSource> peaks,
               std::unique_ptr<TSettingsFile> settings, TLaunch launch, QWidget* parent)
    : QMainWindow(parent), HandOver1(std::move(launch.HandOver)), FLaunchPaths(std::move(launch.Paths)),
      FStartupId(std::move(launch.StartupId)), FSettings(std::move(settings))
{
    InitResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Trackmill - ") + QString::fromUtf8(maker::Domain));
    // The window's font: 11-pixel Liberation Sans, the size the layout is
    // measured in.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    setFont(font);

    Session = std::make_unique<session::TSession>();
    CreateControls();
    ListBox1->setList(Session->List);
    Session->OnMoved = [this](const std::string& from, const std::string& to) { FollowRenamedFile(from, to); };
    CreateMenu();

    // The components' settings.
    FolderDialog.setTitle("Choose a folder");
    FolderDialog.setReadOnly(false);
    MP3Tag1.setGenreID(0);
    MP3Tag1.setEditAutoSave(true);
    ScannerSettings(FilesScan1);
    Remote = std::make_unique<TMP3Remote>(std::move(link));
    Vumeter1 = std::make_unique<vumeter::TVumeter>(std::move(peaks));
    Vumeter1->setLeftPeak(0);
    Vumeter1->setRightPeak(0);
    VuMeterTimer = new QTimer(this);
    VuMeterTimer->setObjectName(QStringLiteral("VuMeterTimer"));
    VuMeterTimer->setInterval(MeterTickMs);
    VuMeterTimer->setTimerType(Qt::PreciseTimer);
    VuMeterTimer->setSingleShot(false);
    OpenDialog1.Filter = "MP3|*.mp3";
    SaveDialog1.Filter = "M3U Playlist (*.m3u)|*.m3u";
    SaveDialog1.DefaultExt = "m3u";

    FormAutoSize1.setActive(true);
    FormAutoSize1.DesignTimeSize() = {800, 600, 414, 96};
    FormAutoSize1.setAllowAutoSize(true);
    FormAutoSize1.setCheckPixelsPerInch(true);
    XJustOne1.setTerminate(true);

    // Client area 567 x 414 under the menu; centred on the screen.
    resize(567, 414 + menuBar()->sizeHint().height());
    Centre();

    BindHandlers();
    SetUpLongCommand();
    SetUpPatternBox();
    Selection = std::make_unique<TSelectionView>(*this);
    SetUpKeyboard();
    ReadSettings();
    RestoreKeptList(launch.KeptList);

    // The window is complete: the components that act on it, in this order.
    FormAutoSize1.Loaded();
    XJustOne1.Loaded();

    Guarded([this] { FormCreate(this); });
    WatchSettings();

    // The first copy: later launches hand their files to this window, and
    // the launch's own files go in once the event loop runs.
    if (XJustOne1.OwnsMutex()) {
        if (HandOver1)
            HandOver1->Register();
        InsertPaths(std::move(FLaunchPaths), -1);
    }
}

TForm1::~TForm1()
{
    // The list view outlives the session (the window's children go last).
    if (ListBox1)
        ListBox1->Detach();
}

void TForm1::ScannerSettings(filescan::TFilesScan& scanner)
{
    session::ListScannerSettings(scanner);
}

void TForm1::Centre()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

int TForm1::FHandlersRunning = 0;

void TForm1::SetUpLongCommand()
{
    LongCommand.setBusy(Session->Work);
    LongCommand.setProgressBox(CountLbl);
    LongCommand.setCancelButton(CancelBtn);
    LongCommand.setWindow(this);
    LongCommand.OnBusyChange = [this] { UpdateCommands(); };
    Session->History.OnChange = [this] { UpdateCommands(); };
    // The commands follow the list when it becomes empty or gets entries;
    // the kept list is saved once it has been still (many changes in a row,
    // a rename of every entry, restart the wait once, from the event loop).
    Session->List.OnChange = [this] {
        if (const bool entries = ListBox1->Count() > 0; entries != FHadEntries) {
            FHadEntries = entries;
            UpdateCommands();
        }
        if (!ListKeeper || FListChanged)
            return;
        FListChanged = true;
        QTimer::singleShot(0, this, [this] {
            FListChanged = false;
            // A save being taken waits for the list to be still again.
            KeepListStep->stop();
            ListKeeper->Abandon();
            KeepListTimer->start();
        });
    };
    UpdateCommands();
}

namespace {

void SetEnabled(QObject* control, bool enabled)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(enabled);
    else if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(enabled);
}

} // namespace

void TForm1::UpdateCommands()
{
    using TNeeds = session::TSession::TNeeds;
    constexpr TNeeds nIdle = TNeeds::Idle, nEntries = TNeeds::Entries;
    // Selecting, scrolling, the tag boxes and the player panel stay enabled.
    const std::pair<QObject*, TNeeds> commands[] = {
        {Openlist1, nIdle},       {AddBtn, nIdle},         {ScanDir, nIdle},         {RxSpeedButton4, nIdle},
        {N2, nIdle},              {Shuffle1, nIdle},       {ShuffleBtn, nIdle},      {Calculate1, nIdle},
        {CalculateBtn, nIdle},    {Build1, nIdle},         {RxSpeedButton3, nIdle},  {Saveastext1, nIdle},
        {ClearBtn, nIdle},        {Delete1, nEntries},     {DeleteBtn, nEntries},    {Rename1, nEntries},
        {RenameOneBtn, nEntries}, {RenameAll1, nEntries},  {RenameAllBtn, nEntries}, {WriteID3Tag1, nEntries},
        {WriteID, nEntries},      {TagsFromNames1, nEntries}, {CaseAndReplace1, nEntries},
    };
    for (const auto& [control, needs] : commands)
        SetEnabled(control, Session->Possible(needs));
    const std::string undo = Session->History.UndoCaption();
    const std::string redo = Session->History.RedoCaption();
    Undo1->setEnabled(Session->CanUndo());
    Undo1->setText(undo.empty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + QString::fromStdString(undo));
    Redo1->setEnabled(Session->CanRedo());
    Redo1->setText(redo.empty() ? QStringLiteral("Re&do") : QStringLiteral("Re&do ") + QString::fromStdString(redo));
}

// ---- The list kept between runs ---------------------------------------------

void TForm1::RestoreKeptList(const std::string& path)
{
    if (path.empty())
        return;
    ListKeeper = std::make_unique<session::TListKeeper>(path);
    KeepListTimer = new QTimer(this);
    KeepListTimer->setObjectName(QStringLiteral("KeepListTimer"));
    KeepListTimer->setSingleShot(true);
    KeepListTimer->setInterval(KeepListAfterMs);
    // Still for a second: the list is taken a piece at a time, from the
    // event loop, then written on the keeper's thread.
    KeepListStep = new QTimer(this);
    KeepListStep->setObjectName(QStringLiteral("KeepListStep"));
    KeepListStep->setInterval(0);
    connect(KeepListTimer, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (!KeepList1->isChecked())
                return KeepListNow();
            ListKeeper->Begin(Session->List);
            KeepListStep->start();
        });
    });
    connect(KeepListStep, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (ListKeeper->Continue(KeepListPiece)) {
                KeepListStep->stop();
                ReportKeptListError();
            }
        });
    });
    connect(KeepList1, &QAction::toggled, this, [this] { Guarded([this] { KeepListNow(); }); });
    if (!KeepList1->isChecked())
        return;
    // Not a change to undo: the list as the last run left it.
    Guarded([&] { Session->List.Replace(session::ReadKeptList(path)); });
}

void TForm1::KeepListNow()
{
    if (!ListKeeper)
        return;
    KeepListTimer->stop();
    KeepListStep->stop();
    if (KeepList1->isChecked())
        ListKeeper->Save(ListBox1->Items());
    else
        ListKeeper->Save({}); // nothing kept for the next run
    ReportKeptListError();
}

void TForm1::ReportKeptListError()
{
    if (std::string error = ListKeeper->TakeError(); !error.empty() && !FKeepListReported) {
        FKeepListReported = true;
        platform::CurrentDialogs().MessageBox("Warning", "The list cannot be kept for the next run: " + error,
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
    }
}

void TForm1::WhenIdle(std::function<void()> call)
{
    LongCommand.WhenIdle([call = std::move(call)] { Guarded(call); });
}

void TForm1::Guarded(const std::function<void()>& handler)
{
    struct Running {
        Running() { ++FHandlersRunning; }
        ~Running() { --FHandlersRunning; }
    } running;
    try {
        handler();
    } catch (const std::exception& error) {
        platform::ShowErrorBox(error.what());
    } catch (...) {
        platform::ShowErrorBox("Unknown error");
    }
}

bool TForm1::RxTimerList1Active() const
{
    return VuMeterTimer->isActive();
}

void TForm1::setRxTimerList1Active(bool active)
{
    FMeterTicks = 0;
    if (active)
        VuMeterTimer->start();
    else
        VuMeterTimer->stop();
}

void TForm1::BindHandlers()
{
    // The controls' clicks are bound with the controls, from the layout
    // table (Unit1Layout.cpp); here the other events.
    XJustOne1.AlreadyExist = [this](QObject* sender) { Guarded([&] { XJustOne1AlreadyExist(sender); }); };

    // A text wider than its box is cut with "…" and shown whole as a tool
    // tip: every text box (the genre box's too) and the tag kind.
    auto* elided = new TElidedTexts(this);
    for (QLineEdit* box : findChildren<QLineEdit*>())
        elided->Watch(box);
    elided->Watch(TagKindLbl);

    connect(VuMeterTimer, &QTimer::timeout, this, [this] { Guarded([this] { VuMeterTimerTimer(VuMeterTimer); }); });

    ListBox1->OnDblClick = [this](TListBox* sender) { Guarded([&] { ListBox1DblClick(sender); }); };
    Remote->OnAmpGone = [this](TMP3Remote& sender) { Guarded([&] { RemoteAmpGone(&sender); }); };
    ListBox1->OnDragOver = [this](TListBox* sender, QObject* source, int x, int y) {
        bool accept = false;
        Guarded([&] { accept = ListBox1DragOver(sender, source, x, y); });
        return accept;
    };
    ListBox1->OnDragDrop = [this](TListBox* sender, QObject* source, int x, int y) {
        Guarded([&] { ListBox1DragDrop(sender, source, x, y); });
    };
    ListBox1->OnEndDrag = [this](TListBox* sender, QObject* target, int x, int y) {
        Guarded([&] { ListBox1EndDrag(sender, target, x, y); });
    };
    ListBox1->OnDropFiles = [this](TListBox* sender, const std::vector<std::string>& paths, int x, int y) {
        Guarded([&] { ListBox1DropFiles(sender, paths, x, y); });
    };
    if (HandOver1)
        HandOver1->OnOpen = [this](THandOver* sender, const std::vector<std::string>& paths, const std::string& id) {
            Guarded([&] { HandOver1Open(sender, paths, id); });
        };

    // The scanner and the tag component report inside the command that
    // drives them, so their errors end that command.
    FilesScan1.OnProcess = [this](filescan::TFilesScan* sender, const std::string& dir, std::int32_t count,
                                  std::int32_t size) { FilesScan1Process(sender, dir, count, size); };
    FilesScan1.OnEndProcess = [this](filescan::TFilesScan* sender, const std::vector<std::string>& list,
                                     std::int32_t count, std::int32_t size) {
        FilesScan1EndProcess(sender, list, count, size);
    };
    MP3Tag1.onChange = [this](mp3tag::TMP3Tag* sender) { MP3Tag1Change(sender); };

    // What the user changes in the tag boxes holds Follow back until the
    // boxes are filled or written.
    for (QLineEdit* box : {TitleEdit, ArtistEdit, AlbumEdit, YearEdit, CommentEdit, cbGenre->lineEdit()})
        connect(box, &QLineEdit::textEdited, this, [this] { FTagEdited = true; });
    connect(cbGenre, qOverload<int>(&QComboBox::activated), this, [this] { FTagEdited = true; });

    // Which of a text box's own keys it keeps and which go to the menu.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

namespace {

// A control the user types text into.
bool IsTextBox(const QObject* object)
{
    if (auto* box = qobject_cast<const QComboBox*>(object))
        return box->isEditable();
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object);
}

// The editing keys every text box keeps: copy, cut, paste, select all, undo;
// and Ctrl+Shift with the arrow keys (word selection), which the player
// menu holds elsewhere.
bool IsEditingKey(const QKeyEvent& key)
{
    static const Qt::Key kKeys[] = {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_A, Qt::Key_Z};
    static const Qt::Key kArrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return std::find(std::begin(kArrows), std::end(kArrows), key.key()) != std::end(kArrows);
    return modifiers == Qt::ControlModifier &&
           std::find(std::begin(kKeys), std::end(kKeys), key.key()) != std::end(kKeys);
}

} // namespace

bool TForm1::IsMenuKey(const QKeyEvent& key) const
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier)
        return false;
    const int combined = QKeyCombination(Qt::ControlModifier, Qt::Key(key.key())).toCombined();
    return std::find(FMenuKeys.begin(), FMenuKeys.end(), combined) != FMenuKeys.end();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (IsTextBox(watched) && IsEditingKey(key)) {
            // Claimed: the key edits the box, whatever the menu holds.
            event->accept();
            return true;
        }
        if (IsMenuKey(key)) {
            // Refused: the key goes on to the menu's shortcut.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    // The auto-size has run (it sees the showing first): the window's size
    // now is its design size and its minimum; then the kept placement, or
    // the centre of the screen.
    if (!FCentred && !event->spontaneous()) {
        FCentred = true;
        KeepDesignLayout();
        FitPopupToEntries(cbGenre); // in the font the auto-size chose
        if (KeptPlacement.Geometry.isValid())
            PlaceKeptGeometry();
        else
            Centre();
        // "More Tags" kept shown: beside the window once it is placed.
        if (MoreTags1->isChecked())
            QTimer::singleShot(0, this, [this] { Guarded([this] { ShowMoreTags(true); }); });
    }
    QMainWindow::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A long command stops where it is; the program ends once it has.
    LongCommand.Cancel();
    // A window never shown (a second copy closing at start) keeps nothing.
    if (FCentred) {
        Guarded([this] { WriteSettings(); });
        Guarded([this] {
            KeepListNow();
            if (ListKeeper)
                ListKeeper->Flush();
        });
    }
    Guarded([this] { FormClose(this); });
    event->accept();
}

QString TForm1::TagText(std::string_view bytes)
{
    const std::string utf8 = platform::TagToUtf8(platform::UpToFirstZero(bytes));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString TForm1::ScreenText(std::string_view utf8)
{
    const std::string_view text = platform::UpToFirstZero(utf8);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- Start-up ----------------------------------------------------------------

void TForm1::FormCreate(QObject*)
{
    Analyser = std::make_unique<mpegaudio::TMPEGAudio>();
    cbGenre->clear();
    for (std::string_view name : mpegaudio::GenreNames)
        cbGenre->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const QString none = QString::fromUtf8(id3v1::NoGenreName.data(), id3v1::NoGenreName.size());
    cbGenre->addItem(none);
    cbGenre->setCurrentIndex(-1);
    cbGenre->setEditText(none);
    FitPopupToEntries(cbGenre);
    AudioList = std::make_unique<mpegaudio::TMPEGAudioList>();
}

// ---- Add, delete, clear, close -------------------------------------------------

void TForm1::AddBtnClick(QObject*)
{
    OpenDialog1.Filter = "MP3 Files|*.mp3";
    if (!platform::CurrentDialogs().OpenFile(OpenDialog1))
        return;
    Session->Insert(-1, {OpenDialog1.FileName}, "Add");
    ShowListCount();
}

void TForm1::Openlist1Click(QObject* Sender)
{
    AddBtnClick(Sender);
}

void TForm1::DeleteBtnClick(QObject*)
{
    // Every selected entry; afterwards none is selected.
    const std::vector<int> rows = ListBox1->SelectedRows();
    if (rows.empty())
        return;
    ListBox1->setItemIndex(-1);
    Session->DeleteRows(rows);
    ShowListCount();
}

void TForm1::Delete1Click(QObject* Sender)
{
    DeleteBtnClick(Sender);
}

void TForm1::ClearBtnClick(QObject*)
{
    Session->Replace({}, "Clear");
    ShowListCount();
}

void TForm1::Close2Click(QObject*)
{
    close();
}

void TForm1::RxSpeedButton1Click(QObject*)
{
    close();
}

void TForm1::XJustOne1AlreadyExist(QObject*)
{
    // The running copy takes this launch's files (if it answers in time).
    if (HandOver1)
        HandOver1->Send(FLaunchPaths, FStartupId);
    close();
}

// ---- Forwarders ----------------------------------------------------------------

void TForm1::RxSpeedButton3Click(QObject* Sender) { Build1Click(Sender); }
void TForm1::RxSpeedButton4Click(QObject* Sender) { ScanDirClick(Sender); }
void TForm1::Rename1Click(QObject* Sender) { RenameOneBtnClick(Sender); }
void TForm1::RenameAll1Click(QObject* Sender) { RenameAllBtnClick(Sender); }
void TForm1::WriteID3Tag1Click(QObject* Sender) { WriteIDClick(Sender); }
void TForm1::Shuffle1Click(QObject* Sender) { ShuffleBtnClick(Sender); }
void TForm1::Calculate1Click(QObject* Sender) { CalculateBtnClick(Sender); }
void TForm1::ListBox1DblClick(QObject* Sender) { PlayClick(Sender); }
