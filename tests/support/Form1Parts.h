// TForm1Parts: what the window tests and benchmarks reach inside the main
// window, whose controls and helpers are its own: the controls, components
// and state as references to the window's members, the handlers and helpers
// as calls to them, the constants and types by their names. The window's
// friend; it holds nothing of its own. Tests get one from WindowHarness
// (w->TitleEdit); a benchmark or a test with a window of its own makes one
// (TForm1Parts parts(form)). It names what the tests use: a test that needs
// another member adds it here, beside its kind.
#pragma once

#include "app/Unit1.h"

#include <utility>

// Gives test code a second set of names for one live window, without copying any of its state.
// Constructing it binds the Form reference first, and each reference member below then binds
// through Form, so a read or write through such a member acts on the window's own member at once.
// The methods pass their arguments to the window's method of the same name and hand back its
// answer, with no checks or events added on the way. Since everything leads back to Form, the
// window must outlive this object.
class TForm1Parts {
public:
    // The empty body hides the real work: after Form is set, the default initialisers of all the
    // reference members run here. It is explicit, so a TForm1 passed where parts are expected does
    // not quietly make a temporary set of them.
    explicit TForm1Parts(TForm1& form) : Form(form) {}
    // Declaring the copy constructor deleted also leaves the class without a move constructor, so
    // helpers have to take it by reference. Returning a freshly made one from a function still
    // works, as no copy is involved there.
    TForm1Parts(const TForm1Parts&) = delete;
    TForm1Parts& operator=(const TForm1Parts&) = delete;

    // Must stay the first data member. Members are initialised in the order they are declared, not
    // in the order of the constructor's list, so a reference placed above this one would bind
    // through Form before Form refers to anything.
    TForm1& Form;

    // ---- Types and constants ----------------------------------------------
    using TTagBox = TForm1::TTagBox;
    using TTagBoxes = TForm1::TTagBoxes;
    using TTagFields = TForm1::TTagFields;
    // Access is checked where the window's name is written, which is here, so tests can use the
    // constant through this class whatever its access in TForm1. The value is taken at compile
    // time and follows the window's at the next build; auto takes over its type too.
    static constexpr auto MeterTickMs = TForm1::MeterTickMs;
    static constexpr auto PositionEveryTicks = TForm1::PositionEveryTicks;
    static constexpr auto tbComment = TForm1::tbComment;
    static constexpr auto KeepListPiece = TForm1::KeepListPiece;
    static constexpr auto KeptPatterns = TForm1::KeptPatterns;

    // ---- Controls, components, state -------------------------------------
    decltype(TForm1::PageControl1)& PageControl1 = Form.PageControl1;
    // The pattern of this whole block: decltype takes the type as the window declares it, so a
    // control whose class changes there needs no edit here. The reference is to the member itself,
    // not to what it may point at; where the member is a pointer, one that is set or replaced
    // later is seen here too. Each initialiser uses only Form, so the lines may stand in any order
    // below it.
    decltype(TForm1::TabSheet1)& TabSheet1 = Form.TabSheet1;
    decltype(TForm1::TabSheet2)& TabSheet2 = Form.TabSheet2;
    decltype(TForm1::Label7)& Label7 = Form.Label7;
    decltype(TForm1::Play)& Play = Form.Play;
    decltype(TForm1::ListBox1)& ListBox1 = Form.ListBox1;
    decltype(TForm1::CountLbl)& CountLbl = Form.CountLbl;
    decltype(TForm1::CalculateBtn)& CalculateBtn = Form.CalculateBtn;
    decltype(TForm1::CancelBtn)& CancelBtn = Form.CancelBtn;
    decltype(TForm1::RxSpeedButton3)& RxSpeedButton3 = Form.RxSpeedButton3;
    decltype(TForm1::DeleteBtn)& DeleteBtn = Form.DeleteBtn;
    decltype(TForm1::RenameOneBtn)& RenameOneBtn = Form.RenameOneBtn;
    decltype(TForm1::AddBtn)& AddBtn = Form.AddBtn;
    decltype(TForm1::ShuffleBtn)& ShuffleBtn = Form.ShuffleBtn;
    decltype(TForm1::ClearBtn)& ClearBtn = Form.ClearBtn;
    decltype(TForm1::RenameAllBtn)& RenameAllBtn = Form.RenameAllBtn;
    decltype(TForm1::RxSpeedButton4)& RxSpeedButton4 = Form.RxSpeedButton4;
    decltype(TForm1::Memo1)& Memo1 = Form.Memo1;
    decltype(TForm1::Bevel5)& Bevel5 = Form.Bevel5;
    decltype(TForm1::Label6)& Label6 = Form.Label6;
    decltype(TForm1::TitleEdit)& TitleEdit = Form.TitleEdit;
    decltype(TForm1::ArtistEdit)& ArtistEdit = Form.ArtistEdit;
    decltype(TForm1::LockArtist)& LockArtist = Form.LockArtist;
    decltype(TForm1::AlbumEdit)& AlbumEdit = Form.AlbumEdit;
    decltype(TForm1::LockAlbum)& LockAlbum = Form.LockAlbum;
    decltype(TForm1::YearEdit)& YearEdit = Form.YearEdit;
    decltype(TForm1::LockYear)& LockYear = Form.LockYear;
    decltype(TForm1::cbGenre)& cbGenre = Form.cbGenre;
    decltype(TForm1::LockGenre)& LockGenre = Form.LockGenre;
    decltype(TForm1::CommentEdit)& CommentEdit = Form.CommentEdit;
    decltype(TForm1::LockComment)& LockComment = Form.LockComment;
    decltype(TForm1::SizeEdit)& SizeEdit = Form.SizeEdit;
    decltype(TForm1::BitEdit)& BitEdit = Form.BitEdit;
    decltype(TForm1::RateEdit)& RateEdit = Form.RateEdit;
    decltype(TForm1::DurationEdit)& DurationEdit = Form.DurationEdit;
    decltype(TForm1::WriteID)& WriteID = Form.WriteID;
    decltype(TForm1::TagKindLbl)& TagKindLbl = Form.TagKindLbl;
    decltype(TForm1::TitleRb)& TitleRb = Form.TitleRb;
    decltype(TForm1::TitArtRb)& TitArtRb = Form.TitArtRb;
    decltype(TForm1::Separator)& Separator = Form.Separator;
    decltype(TForm1::PatternBox)& PatternBox = Form.PatternBox;
    decltype(TForm1::PatternItemsBtn)& PatternItemsBtn = Form.PatternItemsBtn;
    decltype(TForm1::ckDrive)& ckDrive = Form.ckDrive;
    decltype(TForm1::Bevel1)& Bevel1 = Form.Bevel1;
    decltype(TForm1::Label3)& Label3 = Form.Label3;
    decltype(TForm1::LEDMeter1)& LEDMeter1 = Form.LEDMeter1;
    decltype(TForm1::LEDMeter2)& LEDMeter2 = Form.LEDMeter2;
    decltype(TForm1::Label4)& Label4 = Form.Label4;
    decltype(TForm1::ckOn)& ckOn = Form.ckOn;
    decltype(TForm1::CheckBox1)& CheckBox1 = Form.CheckBox1;
    decltype(TForm1::RxSpeedButton2)& RxSpeedButton2 = Form.RxSpeedButton2;
    decltype(TForm1::RxSpeedButton8)& RxSpeedButton8 = Form.RxSpeedButton8;
    decltype(TForm1::RxSpeedButton9)& RxSpeedButton9 = Form.RxSpeedButton9;
    decltype(TForm1::RxSpeedButton10)& RxSpeedButton10 = Form.RxSpeedButton10;
    decltype(TForm1::RxSpeedButton11)& RxSpeedButton11 = Form.RxSpeedButton11;
    decltype(TForm1::RxSpeedButton1)& RxSpeedButton1 = Form.RxSpeedButton1;
    decltype(TForm1::RxSpeedButton5)& RxSpeedButton5 = Form.RxSpeedButton5;
    decltype(TForm1::RxSpeedButton6)& RxSpeedButton6 = Form.RxSpeedButton6;
    decltype(TForm1::SecretPanel1)& SecretPanel1 = Form.SecretPanel1;
    decltype(TForm1::qxURLLabel1)& qxURLLabel1 = Form.qxURLLabel1;
    decltype(TForm1::Image1)& Image1 = Form.Image1;
    decltype(TForm1::Openlist1)& Openlist1 = Form.Openlist1;
    decltype(TForm1::ScanDir)& ScanDir = Form.ScanDir;
    decltype(TForm1::Close2)& Close2 = Form.Close2;
    decltype(TForm1::Undo1)& Undo1 = Form.Undo1;
    decltype(TForm1::Redo1)& Redo1 = Form.Redo1;
    decltype(TForm1::Delete1)& Delete1 = Form.Delete1;
    decltype(TForm1::Rename1)& Rename1 = Form.Rename1;
    decltype(TForm1::RenameAll1)& RenameAll1 = Form.RenameAll1;
    decltype(TForm1::WriteID3Tag1)& WriteID3Tag1 = Form.WriteID3Tag1;
    decltype(TForm1::TagsFromNames1)& TagsFromNames1 = Form.TagsFromNames1;
    decltype(TForm1::CaseAndReplace1)& CaseAndReplace1 = Form.CaseAndReplace1;
    decltype(TForm1::AlsoWriteID3v2)& AlsoWriteID3v2 = Form.AlsoWriteID3v2;
    decltype(TForm1::ID3v23)& ID3v23 = Form.ID3v23;
    decltype(TForm1::ID3v24)& ID3v24 = Form.ID3v24;
    decltype(TForm1::ID3v1Charset)& ID3v1Charset = Form.ID3v1Charset;
    decltype(TForm1::N2)& N2 = Form.N2;
    decltype(TForm1::Shuffle1)& Shuffle1 = Form.Shuffle1;
    decltype(TForm1::Calculate1)& Calculate1 = Form.Calculate1;
    decltype(TForm1::Build1)& Build1 = Form.Build1;
    decltype(TForm1::ExportList)& ExportList = Form.ExportList;
    decltype(TForm1::Saveastext1)& Saveastext1 = Form.Saveastext1;
    decltype(TForm1::Follow1)& Follow1 = Form.Follow1;
    decltype(TForm1::Player1)& Player1 = Form.Player1;
    decltype(TForm1::NextTrack1)& NextTrack1 = Form.NextTrack1;
    decltype(TForm1::PreviousTrack1)& PreviousTrack1 = Form.PreviousTrack1;
    decltype(TForm1::VolumeUp1)& VolumeUp1 = Form.VolumeUp1;
    decltype(TForm1::VolumeDown1)& VolumeDown1 = Form.VolumeDown1;
    decltype(TForm1::KeepList1)& KeepList1 = Form.KeepList1;
    decltype(TForm1::About2)& About2 = Form.About2;
    decltype(TForm1::FolderDialog)& FolderDialog = Form.FolderDialog;
    decltype(TForm1::MP3Tag1)& MP3Tag1 = Form.MP3Tag1;
    decltype(TForm1::Remote)& Remote = Form.Remote;
    decltype(TForm1::Vumeter1)& Vumeter1 = Form.Vumeter1;
    decltype(TForm1::VuMeterTimer)& VuMeterTimer = Form.VuMeterTimer;
    decltype(TForm1::XJustOne1)& XJustOne1 = Form.XJustOne1;
    decltype(TForm1::Analyser)& Analyser = Form.Analyser;
    // Being a reference, this also lets a test change the window's state directly: an assignment
    // here alters the form's member and runs no handler by itself.
    decltype(TForm1::AudioList)& AudioList = Form.AudioList;
    decltype(TForm1::LastPlaylist)& LastPlaylist = Form.LastPlaylist;
    decltype(TForm1::LongCommand)& LongCommand = Form.LongCommand;
    decltype(TForm1::HandOver1)& HandOver1 = Form.HandOver1;
    decltype(TForm1::AlsoWriteID3v1)& AlsoWriteID3v1 = Form.AlsoWriteID3v1;
    decltype(TForm1::Selection)& Selection = Form.Selection;
    decltype(TForm1::Session)& Session = Form.Session;
    decltype(TForm1::ListKeeper)& ListKeeper = Form.ListKeeper;
    decltype(TForm1::KeepListTimer)& KeepListTimer = Form.KeepListTimer;
    decltype(TForm1::MoreTags)& MoreTags = Form.MoreTags;
    decltype(TForm1::MoreTags1)& MoreTags1 = Form.MoreTags1;
    decltype(TForm1::NumberTracks1)& NumberTracks1 = Form.NumberTracks1;
    decltype(TForm1::AlsoWriteID3v1Item)& AlsoWriteID3v1Item = Form.AlsoWriteID3v1Item;
    decltype(TForm1::KeepMTimes)& KeepMTimes = Form.KeepMTimes;
    decltype(TForm1::FatSafeNames)& FatSafeNames = Form.FatSafeNames;
    decltype(TForm1::ReplaceWithGroup)& ReplaceWithGroup = Form.ReplaceWithGroup;

    // ---- Handlers and helpers --------------------------------------------
    bool RxTimerList1Active() const { return Form.RxTimerList1Active(); }
    // Returning the call's result from a void function compiles only while the window's function
    // returns void too. If that one starts to return a value, the build stops here instead of the
    // value being lost unnoticed.
    void setRxTimerList1Active(bool active) { return Form.setRxTimerList1Active(active); }
    // The callable comes in by value and is moved on, so this extra layer adds no second copy of
    // what it captures.
    void WhenIdle(std::function<void()> call) { return Form.WhenIdle(std::move(call)); }
    // Const here covers only this object. Form is a reference, so the window behind it stays
    // changeable, even through the const methods.
    TSettingsFile* Settings() const { return Form.Settings(); }
    // A direct call runs the handler before it returns and does not go through the button, so the
    // button's enabled state plays no part and Sender is just what the test passes.
    void AddBtnClick(QObject* Sender) { return Form.AddBtnClick(Sender); }
    void ScanDirClick(QObject* Sender) { return Form.ScanDirClick(Sender); }
    void CalculateBtnClick(QObject* Sender) { return Form.CalculateBtnClick(Sender); }
    // The bool is the window's answer, passed back unchanged. Nothing here links it to
    // ListBox1DragDrop: a test that wants the full sequence calls both and checks this answer
    // itself.
    bool ListBox1DragOver(QObject* Sender, QObject* Source, int X, int Y)
    {
        return Form.ListBox1DragOver(Sender, Source, X, Y);
    }
    void ListBox1DragDrop(QObject* Sender, QObject* Source, int X, int Y)
    {
        return Form.ListBox1DragDrop(Sender, Source, X, Y);
    }
    // No row is passed, so a test that needs a certain selection sets it on ListBox1 before the
    // call.
    void ListBox1Click(QObject* Sender) { return Form.ListBox1Click(Sender); }
    void RenameAllBtnClick(QObject* Sender) { return Form.RenameAllBtnClick(Sender); }
    void Build1Click(QObject* Sender) { return Form.Build1Click(Sender); }
    void Saveastext1Click(QObject* Sender) { return Form.Saveastext1Click(Sender); }
    // Each call runs the handler once, without waiting for the timer: three calls in a row run it
    // three times, whatever the interval.
    void VuMeterTimerTimer(QObject* Sender) { return Form.VuMeterTimerTimer(Sender); }
    // An empty list of paths and positions outside the list are passed on as they are.
    void ListBox1DropFiles(QObject* Sender, const std::vector<std::string>& Paths, int X, int Y)
    {
        return Form.ListBox1DropFiles(Sender, Paths, X, Y);
    }
    void HandOver1Open(THandOver* Sender, const std::vector<std::string>& Paths, const std::string& StartupId)
    {
        return Form.HandOver1Open(Sender, Paths, StartupId);
    }
    bool Inserting() const { return Form.Inserting(); }
    // The position is not checked against the range here.
    void SelectGenre(int position) { return Form.SelectGenre(position); }
    int MoreTagsDockedWidth() const { return Form.MoreTagsDockedWidth(); }
    QString PatternInEffect() const { return Form.PatternInEffect(); }
    // Returned by value, so the list is a snapshot: editing it leaves the window as it was, and a
    // later change needs a new call.
    QStringList RecentPatterns() const { return Form.RecentPatterns(); }
    session::TNameOptions NameOptions() const { return Form.NameOptions(); }
};
