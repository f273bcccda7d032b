// TForm1, the one main window of Trackmill: its layout (Unit1Layout.cpp),
// the menu (Unit1Menu.cpp) and every user command. Both are tables: a
// control's or a menu entry's row holds its caption, its handler and the
// member it is stored in, so a command is found from its caption there.
// What the window does to the list and the files is the session's
// (session/Session.h): its commands make the steps of undo and redo; the
// handlers read the boxes, call it and show what it did. The files of the
// window, by concern:
//   Unit1.cpp           window, add / delete / clear, the error guard, the
//                       commands' states, the list kept between runs
//   Unit1Layout.cpp     the layout table; Unit1Menu.cpp the menu table
//   PlaylistEditor.cpp  folder load, drag reorder, shuffle, totals
//   TagPanel.cpp        the tag panel (selection, write tag)
//   Selection.h/.cpp    the tag panel for several selected entries
//   BatchWrite.cpp      "Write ID3 Tag" on several entries
//   Renaming.cpp        rename one / rename all
//   PatternRename.cpp   the pattern box, its items, the preview of a rename
//   Undo.cpp            Edit > Undo and Redo
//   PlaylistFiles.cpp   build, open, save as text, export to the player
//   FileReports.cpp     the reasons of files not read or written
//   WinampPanel.cpp     the player panel; Follow.cpp the list following it
//   PlayerMenu.cpp      the "Player" submenu: its items, the players found
//   AboutPage.cpp       the About page
//   OpenFiles.cpp       files from the command line, a later launch, drops
//   Unit1Settings.cpp   the settings kept between runs (a table)
//   Unit1Keyboard.cpp   the Tab order, Delete in the list, Enter on buttons
//   Unit1Resize.cpp     what each control does when the window is resized
//   MoreTags.h/.cpp     the "More Tags" panel; MoreTagsRead.cpp what it reads,
//                       MoreTagsWindow.cpp where it is shown
//   Housekeeping.cpp    Number tracks, copies and conversions of the tags
//   ListBox.h/.cpp      the file list's view over the session's list
//   LongCommand.h/.cpp  the one long command at a time, its progress, cancel
//   ElidedTexts.h/.cpp  texts cut with "…" and shown whole as tool tips
//   EventHook.h         an event filter that runs a function
//   Settings.h/.cpp     the settings file
//   Placement.h/.cpp    where a kept window goes on today's screens
//   FormAutoSize.h/.cpp the rescaling at the first showing
//   JustOne.h/.cpp      the single-instance guard
//   HandOver.h/.cpp     files handed over by a later launch (D-Bus)
//   Activation.h/.cpp   bringing the window to the front for such a launch
//   CommandLine.h/.cpp  the program's command line; main.cpp the program
//   EventPump.h/.cpp    the message pump of long work, over the event loop
//   Unit1.qrc           the pictures (res/, resources/) built into the program
//   CMakeLists.txt      the build; install.cmake what is installed where
//
// Every handler runs through Guarded(): an error that escapes it is shown in
// the application's error box (platform::ShowErrorBox) and the program runs
// on. Texts cross into the boxes through the encodings of the program: ID3v1
// bytes are in the character set chosen in the menu (platform/Charset.h),
// ID3v2 texts, paths and text files UTF-8; a text placed in a box ends at its
// first zero byte.
#pragma once

#include "app/FormAutoSize.h"
#include "app/HandOver.h"
#include "app/JustOne.h"
#include "app/ListBox.h"
#include "app/LongCommand.h"
#include "app/Settings.h"
#include "filescan/DirChooser.h"
#include "filescan/FilesScn.h"
#include "id3v2/ID3v2Tag.h"
#include "session/ShownTags.h"
#include "session/TagEdit.h"
#include "mp3tag/MP3Tag.h"
#include "mpegaudio/MPEGAudio.h"
#include "mpegaudio/MPEGAudioList.h"
#include "platform/Dialogs.h"
#include "remote/MP3Remote.h"
#include "session/KeptList.h"
#include "session/FieldPlan.h"
#include "session/NameBuilder.h"
#include "session/Session.h"
#include "vumeter/VUMeter.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QActionGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QAbstractButton;

class TLEDMeter;
class TMoreTags;
class TSecretPanel;
class TSelectionView;
class TqxURLLabel;
namespace widgets {
class TFlatButton;
}

// N random pair swaps among the first N entries of Strings (N = Count;
// 0 or more than the entries: all of them; negative: none), seeded from the
// clock. Strings needs Count(), Get(i) and Put(i, text).
template <class TStrings>
void ShuffleStrings(TStrings& Strings, std::int32_t Count);

// What the program was started with (main.cpp): the paths of its command
// line, absolute, its startup id (from the launcher), and the hand-over to
// and from other launches (none in tests that do not ask for one).
struct TLaunch {
    std::vector<std::string> Paths;
    std::string StartupId;
    std::unique_ptr<THandOver> HandOver;
    // Where the list is kept between runs (session::KeptListPath() for the
    // program); empty: no list is kept.
    std::string KeptList;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The player link and the peak source, both required: the program
    // passes the session D-Bus link and a PulseAudio peak source, tests a
    // TRecordingLink and a vumeter::FakePeakSource. The settings file: the
    // program passes the user's (TSettingsFile::UserFile), tests one of their
    // own; without one nothing is kept between runs. The first copy of the
    // program serves the launch's hand-over and opens its paths once the
    // event loop runs; a later copy hands them over and closes.
    TForm1(std::unique_ptr<TPlayerLink> link, std::unique_ptr<vumeter::TPeakSource> peaks,
           std::unique_ptr<TSettingsFile> settings = nullptr, TLaunch launch = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs one handler: an escaped error goes to the application's error box.
    static void Guarded(const std::function<void()>& handler);
    // This is the first running copy of the program (a later one closes).
    bool FirstCopy() const { return XJustOne1.OwnsMutex(); }

private:
    // Everything else is the window's own. Its tests reach it through
    // tests/support's TForm1Parts; the panel of a selection is a part of the
    // window; the layout, menu and settings tables (Unit1Layout.cpp,
    // Unit1Menu.cpp, PlayerMenu.cpp, Unit1Settings.cpp) are tables of its
    // members.
    friend class TForm1Parts;
    friend class TSelectionView;
    struct TLayoutTable;
    struct TMenuTable;
    struct TPlayerMenuTable;
    struct TSettingsTable;
    struct THousekeepingRuns; // Housekeeping.cpp: the runs of its table

    // ---- Controls (names as in the layout, Unit1Layout.cpp) -------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    // Page "Main"
    QLabel* Label7 = nullptr;
    widgets::TFlatButton* Play = nullptr;
    TListBox* ListBox1 = nullptr;
    QLineEdit* CountLbl = nullptr;
    QPushButton* CalculateBtn = nullptr;
    QPushButton* CancelBtn = nullptr; // over CalculateBtn while a long command runs
    QFrame* Bevel4 = nullptr;
    widgets::TFlatButton* RxSpeedButton3 = nullptr; // Build List
    widgets::TFlatButton* DeleteBtn = nullptr;
    widgets::TFlatButton* RenameOneBtn = nullptr;
    widgets::TFlatButton* AddBtn = nullptr;
    widgets::TFlatButton* ShuffleBtn = nullptr;
    widgets::TFlatButton* ClearBtn = nullptr;
    widgets::TFlatButton* RenameAllBtn = nullptr;
    widgets::TFlatButton* RxSpeedButton4 = nullptr; // Folder
    QPlainTextEdit* Memo1 = nullptr;
    // Tag editor
    QFrame* Bevel5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* TitleEdit = nullptr;
    QLineEdit* ArtistEdit = nullptr;
    QCheckBox* LockArtist = nullptr;
    QLineEdit* AlbumEdit = nullptr;
    QCheckBox* LockAlbum = nullptr;
    QLineEdit* YearEdit = nullptr;
    QCheckBox* LockYear = nullptr;
    QComboBox* cbGenre = nullptr;
    QCheckBox* LockGenre = nullptr;
    QLineEdit* CommentEdit = nullptr;
    QCheckBox* LockComment = nullptr;
    QLineEdit* SizeEdit = nullptr;
    QLineEdit* BitEdit = nullptr;
    QLineEdit* RateEdit = nullptr;
    QLineEdit* DurationEdit = nullptr;
    QPushButton* WriteID = nullptr;
    // The tags of the selected file ("Tags: ID3v2.3 + ID3v1"), on the page
    // "Main" between its caption and "Play": the tag panel's caption row has
    // no room for it.
    QLabel* TagKindLbl = nullptr;
    // Rename options
    QFrame* Bevel6 = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* TitleRb = nullptr;
    QRadioButton* TitArtRb = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Separator = nullptr;
    QComboBox* PatternBox = nullptr;      // the pattern in effect; the last patterns used
    QPushButton* PatternItemsBtn = nullptr; // its menu inserts items
    // Build options
    QFrame* Bevel7 = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* ckDrive = nullptr;
    // Player panel
    QFrame* Bevel1 = nullptr;
    QLabel* Label3 = nullptr;
    TLEDMeter* LEDMeter1 = nullptr;
    TLEDMeter* LEDMeter2 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* ckOn = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    widgets::TFlatButton* RxSpeedButton2 = nullptr;  // back 5 seconds
    widgets::TFlatButton* RxSpeedButton8 = nullptr;  // pause
    widgets::TFlatButton* RxSpeedButton9 = nullptr;  // stop
    widgets::TFlatButton* RxSpeedButton10 = nullptr; // play
    widgets::TFlatButton* RxSpeedButton11 = nullptr; // forward 5 seconds
    widgets::TFlatButton* RxSpeedButton1 = nullptr;  // Quit
    widgets::TFlatButton* RxSpeedButton5 = nullptr;  // PL
    widgets::TFlatButton* RxSpeedButton6 = nullptr;  // EQ
    // Page "About and Credits"
    TSecretPanel* SecretPanel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label1 = nullptr;
    TqxURLLabel* qxURLLabel1 = nullptr;
    QFrame* Bevel3 = nullptr;
    QLabel* Image1 = nullptr;

    // ---- Menu --------------------------------------------------------------
    QAction* FileMenu = nullptr;
    QAction* Openlist1 = nullptr;
    QAction* ScanDir = nullptr;
    QAction* Close2 = nullptr;
    QAction* Edit1 = nullptr;
    // Take back the last change and redo the last one taken back (Undo.cpp);
    // their texts name the step, disabled when there is none or while a
    // long command runs.
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Rename1 = nullptr;
    QAction* RenameAll1 = nullptr;
    QAction* WriteID3Tag1 = nullptr;
    QAction* TagsFromNames1 = nullptr;
    QAction* CaseAndReplace1 = nullptr;
    // Writing gives a file without an ID3v2 tag a new one (off at start), of
    // version 2.3 (ID3v23, checked at start) or 2.4 (ID3v24).
    QAction* AlsoWriteID3v2 = nullptr;
    QAction* ID3v23 = nullptr;
    QAction* ID3v24 = nullptr;
    // The submenu of the ID3v1 character sets (platform/Charset.h), one radio
    // item each, named Charset0, Charset1, ... in the order of TagCharsets.
    QAction* ID3v1Charset = nullptr;
    QAction* List1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Shuffle1 = nullptr;
    QAction* Calculate1 = nullptr;
    QAction* Build1 = nullptr;
    QAction* ExportList = nullptr;
    QAction* Saveastext1 = nullptr;
    QAction* Follow1 = nullptr; // check item: the list follows the player
    QAction* Player1 = nullptr; // the "Player" submenu (PlayerMenu.cpp)
    QAction* NextTrack1 = nullptr;
    QAction* PreviousTrack1 = nullptr;
    QAction* VolumeUp1 = nullptr;
    QAction* VolumeDown1 = nullptr;
    // Check item, on at first: the list's entries are kept for the next run.
    QAction* KeepList1 = nullptr;
    QAction* About1 = nullptr;
    QAction* About2 = nullptr;

    // ---- Components --------------------------------------------------------
    filescan::TDirChooser FolderDialog;
    mp3tag::TMP3Tag MP3Tag1;
    filescan::TFilesScan FilesScan1;
    std::unique_ptr<TMP3Remote> Remote;
    std::unique_ptr<vumeter::TVumeter> Vumeter1;
    // The meter timer: repeating, MeterTickMs; the timer list is inactive at
    // start (RxTimerList1Active), the event itself enabled. The meters follow
    // every tick, the position text every PositionEveryTicks-th.
    QTimer* VuMeterTimer = nullptr;
    static constexpr int MeterTickMs = 50;
    static constexpr int PositionEveryTicks = 2;
    bool RxTimerList1Active() const;
    void setRxTimerList1Active(bool active);
    platform::FileDialogRequest OpenDialog1;
    platform::FileDialogRequest SaveDialog1;
    // The start-up components, in the order of their loaded steps: the
    // auto-size takes over the window's show event, then the guard ends a
    // second running copy (its AlreadyExist closes the window).
    TFormAutoSize FormAutoSize1{this};
    TXJustOne XJustOne1{this};

    // The tag panel's analyser: always the file of the entry last selected.
    std::unique_ptr<mpegaudio::TMPEGAudio> Analyser;
    // The analysed files of the last playlist build.
    std::unique_ptr<mpegaudio::TMPEGAudioList> AudioList;
    // The file name of the last built playlist.
    std::string LastPlaylist;
    // The long command running, if any (folder load, Calculate, Build,
    // Rename All, batch write, files from outside): the session's operation
    // takes it as its job, and it holds the session's busy state; its
    // progress and cancel, and the commands that wait for it. What changes the list from outside the window's own
    // commands waits for it: hand-overs and drops through WhenIdle, Follow
    // by looking at Busy().
    TLongCommand LongCommand;
    // Runs `call` through the error guard now, or once the running long
    // command has ended.
    void WhenIdle(std::function<void()> call);
    // Serves (first copy) or calls (later copy) the hand-over between
    // launches; null when the window takes part in none.
    std::unique_ptr<THandOver> HandOver1;

    // ---- Settings kept between runs (Unit1Settings.cpp) --------------------
    // The settings file (null: none is kept).
    TSettingsFile* Settings() const { return FSettings.get(); }
    // Writes every setting of the table to the settings file.
    void WriteSettings();
    // The placement read from the settings file, taken at the first showing
    // (an invalid Geometry: none kept, the window is centred).
    struct TKeptPlacement {
        QRect Geometry; // without the frame
        bool Maximized = false;
    } KeptPlacement;
    // The size the window has once the auto-size of its first showing has
    // run: its minimum size and the size the layout table's places are for.
    QSize DesignClientSize() const { return FDesignClient; }

    // ---- Handlers (Sender = the control or component that fired) -----------
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void AddBtnClick(QObject* Sender);
    void Openlist1Click(QObject* Sender);
    void DeleteBtnClick(QObject* Sender);
    void Delete1Click(QObject* Sender);
    void Undo1Click(QObject* Sender);
    void Redo1Click(QObject* Sender);
    // After an undo or a redo: the panel and the count show the files and
    // the list as they are now; what could not be done is said.
    void ShowHistoryOutcome(const session::TOutcome& outcome);
    void ClearBtnClick(QObject* Sender);
    void Close2Click(QObject* Sender);
    void RxSpeedButton1Click(QObject* Sender);
    void XJustOne1AlreadyExist(QObject* Sender);
    void RxSpeedButton3Click(QObject* Sender);
    void RxSpeedButton4Click(QObject* Sender);
    void Rename1Click(QObject* Sender);
    void RenameAll1Click(QObject* Sender);
    void WriteID3Tag1Click(QObject* Sender);
    // PatternRename.cpp: the fields the pattern in the rename box reads from
    // the names of the selected files (all when none is selected), after a
    // preview of every change, as one undo step.
    void TagsFromNames1Click(QObject* Sender);
    // The letter case of a field, or a find / replace in it, for the
    // selection (all entries without one), after a preview, as one undo step.
    void CaseAndReplace1Click(QObject* Sender);
    void Shuffle1Click(QObject* Sender);
    void Calculate1Click(QObject* Sender);
    void ListBox1DblClick(QObject* Sender);
    // Playlist editor
    void ScanDirClick(QObject* Sender);
    void FilesScan1Process(filescan::TFilesScan* Sender, const std::string& Dir, std::int32_t FilesCount,
                           std::int32_t FilesSize);
    void FilesScan1EndProcess(filescan::TFilesScan* Sender, const std::vector<std::string>& FilesList,
                              std::int32_t FilesCount, std::int32_t FilesSize);
    void ShuffleBtnClick(QObject* Sender);
    void CalculateBtnClick(QObject* Sender);
    bool ListBox1DragOver(QObject* Sender, QObject* Source, int X, int Y);
    void ListBox1DragDrop(QObject* Sender, QObject* Source, int X, int Y);
    void ListBox1EndDrag(QObject* Sender, QObject* Target, int X, int Y);
    // Tag panel
    void ListBox1Click(QObject* Sender);
    void WriteIDClick(QObject* Sender);
    void MP3Tag1Change(mp3tag::TMP3Tag* Sender);
    // A character set chosen in the menu (Sender: its item): ID3v1 texts are
    // read and written in it from now on; the selected file is shown again.
    void ID3v1CharsetClick(QObject* Sender);
    // Renaming
    void RenameOneBtnClick(QObject* Sender);
    void RenameAllBtnClick(QObject* Sender);
    // Playlist files
    void Build1Click(QObject* Sender);
    void N2Click(QObject* Sender);
    void Saveastext1Click(QObject* Sender);
    void ExportListClick(QObject* Sender);
    // Player panel (WinampPanel.cpp)
    void ckOnClick(QObject* Sender);
    void PlayClick(QObject* Sender);
    void RxSpeedButton2Click(QObject* Sender);
    void RxSpeedButton8Click(QObject* Sender);
    void RxSpeedButton9Click(QObject* Sender);
    void RxSpeedButton10Click(QObject* Sender);
    void RxSpeedButton11Click(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void RxSpeedButton5Click(QObject* Sender);
    void RxSpeedButton6Click(QObject* Sender);
    void VuMeterTimerTimer(QObject* Sender);
    // Follow (Follow.cpp)
    void Follow1Click(QObject* Sender);
    // The "Player" submenu (PlayerMenu.cpp); a player chosen (Sender: its item)
    void NextTrack1Click(QObject* Sender);
    void PreviousTrack1Click(QObject* Sender);
    void VolumeUp1Click(QObject* Sender);
    void VolumeDown1Click(QObject* Sender);
    void PlayerChoiceClick(QObject* Sender);
    // Files from outside (OpenFiles.cpp)
    void ListBox1DropFiles(QObject* Sender, const std::vector<std::string>& Paths, int X, int Y);
    void HandOver1Open(THandOver* Sender, const std::vector<std::string>& Paths, const std::string& StartupId);
    // About page (AboutPage.cpp)
    void About2Click(QObject* Sender);
    void SecretPanel1Click(QObject* Sender);
    void Image1Click(QObject* Sender);

    // ---- Files from outside (OpenFiles.cpp) ----------------------------------
    // Inserts the paths before entry `Position` (-1: at the end), each by
    // its kind: a folder's *.mp3 files as "Folder" finds them, a playlist's
    // entries (.m3u, .m3u8) as "Open..." reads them, anything else as it is.
    // Runs from the event loop, one insert after the other: one that comes
    // while another runs (a folder scan lets events in) waits its turn. A
    // path that cannot be read shows its error; the others still go in.
    void InsertPaths(std::vector<std::string> Paths, int Position);
    // Whether an insert runs or waits.
    bool Inserting() const;
    // The scanner settings of "Folder": *.mp3, recursive, unsorted, every
    // attribute, events handled during the scan.
    static void ScannerSettings(filescan::TFilesScan& scanner);

    // ---- What the window says about files (FileReports.cpp) -----------------
    // Why the file at `path` cannot be read or written: the system's text
    // for `error` (an errno; 0: look at the file), "Is a directory", "not a
    // regular file"; "" for a file that can be read.
    static std::string FileReason(const std::string& path, int error = 0);
    // "2 files could not be read:" and each failure ("PATH: reason") on a
    // line of its own, then `consequence`, in one warning; nothing for none.
    static void ReportLeftOut(const std::vector<std::string>& failures, const std::string& consequence);
    // The count box shows the number of entries: "13 files". For the changes
    // of the list that no command reports on.
    void ShowListCount();
    QString ListCountText() const;
    // The tag panel as for no file: the boxes that are not locked and the
    // stream boxes empty, no tags shown, and the analyser holding no file.
    void EmptyTagPanel();

    // ---- Texts between the boxes and the record ---------------------------
    // A tag text (bytes of the ID3v1 character set) as the box shows it: up
    // to its first zero byte, decoded.
    static QString TagText(std::string_view bytes);
    // A UTF-8 text (a path) as a box shows it: up to its first zero byte.
    static QString ScreenText(std::string_view utf8);

    // The genre box: selects the entry at `position` (none for 81 and more).
    // A write takes the box's text (session/TagEdit.h), typed or chosen.
    void SelectGenre(int position);

    // ---- Filling the tag boxes (TagPanel.cpp) -------------------------------
public:
    // The five tag boxes and the genre box, as bits of a set.
    enum TTagBox : unsigned {
        tbTitle = 1u << 0,
        tbArtist = 1u << 1,
        tbAlbum = 1u << 2,
        tbYear = 1u << 3,
        tbComment = 1u << 4,
        tbGenre = 1u << 5,
    };
    using TTagBoxes = unsigned;
    static constexpr TTagBoxes tbAllTagBoxes = tbTitle | tbArtist | tbAlbum | tbYear | tbComment | tbGenre;
    // What the boxes are filled from: the texts as the boxes show them, the
    // position to select in the genre box and, from an ID3v2 tag, a genre
    // name shown in its place. A text of `Placeholders` is what the reader
    // shows for a missing tag: its box shows it grey, as no value.
    struct TTagFields {
        QString Title, Artist, Album, Year, Comment;
        int Genre = -1;
        QString GenreName;
        TTagBoxes Placeholders = 0;
    };

private:
    // The fields as the tag edit's merged view gives them (session/ShownTags.h).
    static TTagFields FieldsOf(const session::TShownTags& shown);
    // The fields of the selected file: its ID3v2 tag's, each one it lacks
    // from the ID3v1 fields the analyser read.
    TTagFields AnalyserFields() const;
    // The fields of the tag component's file: its ID3v2 tag's, each one it
    // lacks from the component's ID3v1 fields, the genre from the analyser
    // (the component's own genre number is not shown).
    TTagFields TagComponentFields() const;
    // The selected file's ID3v2 tag, read with the selection (Version 0:
    // none), and whether the file ends with an ID3v1 block.
    id3v2::TID3v2Tag SelectedID3v2;
    bool SelectedHasID3v1 = false;
    // The kind of tags of the selected file as TagKindLbl shows it:
    // "ID3v2.3 + ID3v1", "ID3v2.4", "ID3v1", "none".
    QString TagKindText() const;
    // The boxes a selection fills: the title and each box whose lock box is
    // unchecked.
    TTagBoxes UnlockedTagBoxes() const;
    // Sets each box of `boxes` from `fields`; the other boxes keep their text.
    void FillTagBoxes(const TTagFields& fields, TTagBoxes boxes);
    // What the selected file(s) hold, box by box, for the lock rule below:
    // set with each selection (FileFieldsDiffer: the boxes where the files
    // of a selection differ).
    TTagFields FileFields;
    TTagBoxes FileFieldsDiffer = 0;
    // The boxes that show a placeholder (grey, no text of their own).
    TTagBoxes PlaceholderBoxes = 0;
    // The boxes a write sets: those the user changed since the selection,
    // and each locked box that keeps a text of its own differing from the
    // file's. None: "Write ID3 Tag" writes nothing ("Nothing to write").
    TTagBoxes EditedTagBoxes() const;
    // The boxes a write sets and whether the "More Tags" panel adds edits
    // (checked): false when there is nothing to write ("Nothing to write" in
    // the count box) or the panel's edits are refused (said in a warning).
    bool EditsToWrite(TTagBoxes& edited, bool& more);
    // The edit the boxes of `boxes` make, and how it is written (the Edit
    // menu's ID3v2 options).
    session::TTagEdits TagEdits(TTagBoxes boxes) const;
    session::TEditOptions TagEditOptions() const;
    // "Also write ID3v1 tags": a file with an ID3v2 tag and no ID3v1 block
    // gets one with a write (off at first; kept in the settings).
    bool AlsoWriteID3v1 = false;
    // The sample-rate box's text for a rate in hertz: "44.1 khz".
    static QString SampleRateText(std::int32_t rate);

    // ---- Several entries selected (Selection.cpp, BatchWrite.cpp) ---------
    // The panel for a selection of several entries and the boxes edited
    // since the selection.
    std::unique_ptr<TSelectionView> Selection;
    // "Write ID3 Tag" with several entries selected: asks once, then writes
    // the edited boxes to every selected file, each file's other fields
    // kept; the files not written are reported together at the end.
    void WriteSelectedTags();

    // ---- The session: the list, renames, undo and redo --------------------
    // The list (ListBox1 shows it) and the history of undo and redo; the
    // handlers call its commands.
    std::unique_ptr<session::TSession> Session;
    // The commands follow the session: Undo and Redo name their steps; the
    // commands that need entries are disabled on an empty list; while a
    // long command runs, those that change the list or the files.
    void UpdateCommands();
    // Keeps the list between runs (null: no place to keep it). The list is
    // saved once it has been still for KeepListAfterMs, taken KeepListPiece
    // entries at a time from the event loop (KeepListStep), and at close
    // whole.
    std::unique_ptr<session::TListKeeper> ListKeeper;
    QTimer* KeepListTimer = nullptr;
    QTimer* KeepListStep = nullptr;
    static constexpr int KeepListAfterMs = 1000;
    static constexpr std::size_t KeepListPiece = 100000;
    // Saves the list now, whole, if it is kept (and waits for nothing).
    void KeepListNow();

    // ---- The "More Tags" panel and tag housekeeping (MoreTags*.cpp, Housekeeping.cpp)
    // The panel, made when first shown; it sits beside the tag panel (the
    // window grows by its width) or, where the grown window would not fit
    // its screen, in a tool window of its own beside the window.
    TMoreTags* MoreTags = nullptr;
    QAction* MoreTags1 = nullptr;     // check item "More Ta&gs": the panel shown
    QAction* NumberTracks1 = nullptr;
    QAction* CopyV1ToV2 = nullptr;
    QAction* CopyV2ToV1 = nullptr;
    QAction* ConvertTo23 = nullptr;
    QAction* ConvertTo24 = nullptr;
    QAction* RemoveID3v1 = nullptr;
    QAction* RemoveID3v2 = nullptr;
    QAction* AlsoWriteID3v1Item = nullptr; // "Also write ID3v1 tags" (AlsoWriteID3v1)
    QAction* KeepMTimes = nullptr;         // "Keep modification times"
    // Whether the panel is shown, and where: docked beside the tag panel
    // or in its tool window.
    bool MoreTagsShown() const;
    bool MoreTagsDocked() const;
    // The width the window grew by for the docked panel (0: none).
    int MoreTagsDockedWidth() const { return FMoreTagsDockedWidth; }
    // Shows or hides the panel (the menu item follows).
    void ShowMoreTags(bool shown);
public:
    // The screen area the panel's placement is fitted to (tests set it).
    static std::function<QRect(const QWidget&)> MoreTagsScreenHook;

private:
    void MoreTags1Click(QObject* Sender);
    void NumberTracks1Click(QObject* Sender);
    void CopyV1ToV2Click(QObject* Sender);
    void CopyV2ToV1Click(QObject* Sender);
    void ConvertTo23Click(QObject* Sender);
    void ConvertTo24Click(QObject* Sender);
    void RemoveID3v1Click(QObject* Sender);
    void RemoveID3v2Click(QObject* Sender);
    void AlsoWriteID3v1Click(QObject* Sender);
    // The panel follows the selection (called with each selection).
    void FollowMoreTags();
    // Writes an edit to each file of `paths` as one command: one question
    // (none when `question` is empty), one undo step named `caption`, the
    // long command's progress and cancel, the files not written reported
    // together under `notWritten` ("The changed fields"). `editFor` gives
    // the edit of the index-th file; `options` says how it is written.
    // Returns the number of files written, -1 when nothing was begun.
    using TEditFor = std::function<session::TTagEdits(std::size_t index, const std::string& path)>;
    std::int64_t WriteEditsToFiles(const std::vector<std::string>& paths, const std::string& question,
                                   const QString& caption, const QString& progress, const std::string& notWritten,
                                   const TEditFor& editFor, const session::TEditOptions& options);
    // The selected entries' paths, in the list's order.
    std::vector<std::string> SelectedPaths() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Unit1Layout.cpp: every control from the layout table, stored in its
    // member, its click bound to its handler.
    void CreateControls();
    void CreateMenu();    // Unit1Menu.cpp: the menu table, bound the same way
    void FillCharsetMenu(QMenu* menu);
    void BindHandlers();  // the events that are not clicks of a control
    void SetUpLongCommand(); // its progress box, Cancel button, Esc; the commands follow it
    // Makes the keeper of the list at `path` (none for "") and, when the
    // list is kept, puts the kept entries in.
    void RestoreKeptList(const std::string& path);
    bool FHadEntries = false;       // the list had entries when the commands were enabled
    bool FListChanged = false;      // the list changed; the kept list's wait restarts soon
    bool FKeepListReported = false; // a failed save of the kept list was shown
    void ReportKeptListError();     // the first failed save, once
    void ShowSelectedFile(); // the steps of ListBox1Click
    // Renaming.cpp: the new name the boxes give (title, or artist,
    // separator and title), or why there is none (a box without a value).
    // ReportNotRenamed shows the files not renamed in one warning.
    // RenameRows renames the entries at `rows` (ascending) by their tags'
    // title and artist inside a long command, as Rename All (`all`) does.
    // FollowRenamedFile keeps the tag panel on a renamed file.
    void ReportNotRenamed(const std::vector<std::string>& failures);
    void RenameRows(const std::vector<int>& rows, bool all);
    void FollowRenamedFile(const std::string& from, const std::string& to);
    // PatternRename.cpp: the pattern box beside the two modes (a mode shows
    // its pattern there; a pattern of the user's own checks neither), its
    // menu of items, the last patterns used; the rename of entries by the
    // pattern in effect: the preview of every file, then the renames as one
    // long command and one step.
    static constexpr int KeptPatterns = 10;
    // The pattern of the mode checked, or the box's own.
    QString PatternInEffect() const;
    // The last patterns used, newest first (at most KeptPatterns).
    QStringList RecentPatterns() const;
    void setRecentPatterns(const QStringList& patterns);
    // The options of the names, in the items menu: "Names that Windows and
    // FAT drives accept", and what "/" and other characters that cannot be in
    // a name become.
    QAction* FatSafeNames = nullptr;
    QActionGroup* ReplaceWithGroup = nullptr;
    session::TNameOptions NameOptions() const;
    void setReplaceWith(const QString& text); // one of ReplacementTexts, else "-"
    static const QStringList& ReplacementTexts();
private:
    void SetUpPatternBox();
    void ModeToPattern();   // a mode checked or its separator changed: the box shows its pattern
    void PatternToMode();   // the box edited: the mode whose pattern it is, or neither
    void RememberPattern(const QString& pattern);
    void RenameByPattern(const std::vector<int>& rows, const std::string& caption);
    bool FPatternSync = false; // the box and the modes are being brought in line
    // The preview of a change of fields, then its write as one step: false
    // when the user did not go ahead.
    bool WriteFieldPlanAsStep(const session::TFieldPlan& plan, const std::string& caption);
    // The plan `make` gives for the selected entries (all without a
    // selection), read as a long command; false when it was stopped.
    bool PlanFields(
        const std::function<session::TFieldPlan(const std::vector<std::string>&, const session::TProgress&)>& make,
        session::TFieldPlan& plan);
    platform::FieldChangeRequest FFieldChange; // the last answers, offered again
    bool IsMenuKey(const QKeyEvent& key) const;
    void Centre(); // the window in the centre of the primary screen
    // "N folders were too deep to scan", when N > 0.
    void WarnTooDeepFolders(std::int32_t deep);
    // The entries one path of InsertPaths gives.
    std::vector<std::string> EntriesOf(const std::string& path);
    void RunPendingInserts();
    void ReadSettings();        // Unit1Settings.cpp: the table into effect
    void WatchSettings();       // writes the settings when the user changes one
    void PlaceKeptGeometry();   // the kept placement, fitted to the screens
    void SetUpKeyboard();       // Unit1Keyboard.cpp
    void KeepDesignLayout();    // Unit1Resize.cpp: at the first showing
    void FollowClientSize();    // the controls after a resize of the client area

    // ListBox1Click while a load runs: run it again when that load ends, so
    // the analyser holds the entry last selected. Not long work: the load
    // of one file, which lets events in during its frame search.
    bool FSelecting = false;
    bool FReselect = false;
    std::vector<int> FMenuKeys;
    // Placed in the centre of the screen at the first showing, once the
    // auto-size has given the window its size.
    bool FCentred = false;
    // Ticks of the meter timer since it last started.
    int FMeterTicks = 0;
    // "PL" and "EQ" enabled exactly when the player found has those windows.
    void FitWindowToggles();
    // The player panel's caption: the player driven and what it plays.
    void ShowPlayerCaption();
    // The "Player" submenu: its items, the players on the bus listed each
    // time it opens, its items enabled as the player driven allows.
    void FillPlayerMenu(QMenu* menu);
    void ListPlayersInMenu();
    void FitPlayerItems();
    // Remote's OnAmpGone: the player left the bus.
    void RemoteAmpGone(TMP3Remote* Sender);
    // Follow (Follow.cpp): on each meter tick while checked, selects the
    // file the player plays once it differs from the one followed last.
    void FollowPlayer();
    bool FollowMustWait() const;
    int FindEntry(const std::string& path) const;
    std::string FFollowed;     // the player's file Follow acted on last
    bool FFollowing = false;   // FFollowed holds a file
    // A tag box was changed by the user since the boxes were last filled
    // or written.
    bool FTagEdited = false;
    // Handlers running now (Guarded nests when one pumps messages or shows
    // a box): Follow selects only from a tick that interrupts no command.
    // Long work is the session's busy state; this also covers the short
    // commands that let events in: a question or file box, a playlist read
    // by "Open...", the player being started.
    static int FHandlersRunning;
    // The launch: what a later copy hands over.
    std::vector<std::string> FLaunchPaths;
    std::string FStartupId;
    struct TPendingInsert {
        std::vector<std::string> Paths;
        int Position;
    };
    std::deque<TPendingInsert> FPendingInserts;
    filescan::TFilesScan* FInsertScan = nullptr; // the scan of an insert, while it runs

    std::unique_ptr<TSettingsFile> FSettings;
    // A control as the first showing left it, and what it does when the
    // client area grows (Unit1Resize.cpp).
    struct TAnchoredControl {
        QWidget* Control;
        QRect Design;
        int Anchor;
    };
    std::vector<TAnchoredControl> FAnchored;
    QSize FDesignClient;
    int FMoreTagsDockedWidth = 0;
    void PlaceMoreTags(); // the docked panel at the client area's right edge
};

#include "session/Shuffle.h"
