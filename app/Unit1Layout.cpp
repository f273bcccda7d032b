// The layout of the main window: every control with its caption, its click
// handler, the window's member that holds it, its place, size, hint and look
// (the menu is in Unit1Menu.cpp). Positions are left,
// top within the parent; sizes width x height, in pixels at 96 pixels per
// inch.
#include "app/Unit1.h"

#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"
#include "widgets/Maker.h"
#include "widgets/Pictures.h"
#include "widgets/SecretPanel.h"
#include "widgets/qxURLLabel.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <type_traits>

namespace {

// The kind picks the widget class that CreateControl makes and which columns of the row it reads.
// FlatButton and PictureButton give the same class and differ only in the raised edge of a
// captioned one. A new kind needs its own case in CreateControl, since the caller uses the
// returned pointer without a null check.
enum class TKind {
    Label, Button, FlatButton, PictureButton, ListBox, Edit, Memo, CheckBox, RadioButton, ComboBox,
    Bevel, EmptyFrame, LEDMeter, CreditsPanel, URLLabel, Image,
};

// The parent decides what Left and Top count from: pWindow is the client area below the menu bar,
// pMain and pAbout are the two tab pages. CreateControls turns any value other than pMain and
// pAbout into the client area.
enum TParent { pWindow, pMain, pAbout };

// Looks of a control, as bits.
enum TStyle : unsigned {
    // The bits are read in two places. sChecked and sRight count only in CreateControl, for the
    // kinds that look at them; sPosition counts there, in ApplyStyle and in the width rule of
    // CreateControls; the others act in ApplyStyle. Bits combine: the Play row has sBlueBold |
    // sBold | sDisabled, which is 32 + 1 + 256 = 289.
    sNone = 0,
    sBold = 1u << 0,
    sTagBox = 1u << 1,     // black box, lime text
    sStreamBox = 1u << 2,  // black box, pale yellow text (255, 255, 128)
    sCountBox = 1u << 3,   // black box, yellow text
    sLock = 1u << 4,       // bold black caption on the button face
    // Sets the colour only; the weight comes from sBold, which is why the Play row carries both
    // bits.
    sBlueBold = 1u << 5,   // blue bold caption
    sPosition = 1u << 6,   // centred, lime on black
    sHidden = 1u << 7,
    sDisabled = 1u << 8,
    sChecked = 1u << 9,
    sOverFrame = 1u << 10, // a group's caption label, painted over its frame
    sRight = 1u << 11,     // text at the right end
};

// A click handler of the window; the sender is the control.
using THandler = void (TForm1::*)(QObject* Sender);

// Puts a new control into the window's member for it.
using TStore = void (*)(TForm1& form, QWidget* control);

// Makes one function per member, so that a plain table column can fill members of different
// pointer types. The wanted class is read from the member's own declaration, so changing a
// member's type in the window changes the check here too.
template <auto Member>
void StoreInMember(TForm1& form, QWidget* control)
{
    using TControl = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Member)>>;
    // The cast is checked at run time because the table pairs Kind and Member by hand and the
    // compiler can't compare them. The assert stops a debug build on a mismatch; where asserts are
    // compiled out, the member would become null.
    auto* typed = dynamic_cast<TControl*>(control);
    Q_ASSERT_X(typed, "TForm1", "a control of the layout is not of its member's class");
    form.*Member = typed;
}

// Store<&TForm1::Play>: the row's control goes into TForm1::Play.
template <auto Member>
constexpr TStore Store = &StoreInMember<Member>;

// One row holds all that CreateControls needs for one control. Name, Caption and Hint must not be
// null, as they are read as UTF-8 text; an empty string stands for no text. Click and Glyph may be
// null.
struct TControlDef {
    const char* Name;
    const char* Caption; // caption or text at start
    // Null leaves the control without a handler. A handler fits only the kinds BindClick knows:
    // buttons of every sort, the list box, the credits panel and the image.
    THandler Click;      // run by a click (the list box: a change of selection)
    // Needed in every row, because CreateControls calls it without a null check.
    TStore Member;
    TKind Kind;
    TParent Parent;
    // Width is a minimum for labels, check boxes and radio buttons and exact for the other kinds.
    // The group captions use this: they give 0 and get the width of their text.
    int Left, Top, Width, Height;
    const char* Hint;
    unsigned Style;
    // Either one of the five transport names or the base name of a picture in the resources;
    // GlyphPicture decides which. Null gives a button with text only.
    const char* Glyph;   // picture of a flat button (two glyphs side by side)
};

// In creation order: frames before what they surround, so the controls lie
// on top of them. Each row: name, caption, click handler, member, kind,
// parent, place and size, hint, look, picture.
} // namespace

// The table names the window's members, so it is the window's own.
struct TForm1::TLayoutTable {
    // The array has no size here; it gets one from the definition below. That definition must stay
    // ahead of CreateControls, whose range loop needs the complete type.
    static const TControlDef Rows[];
};

// Later siblings are stacked above earlier ones, so moving a row can bury a control. Bevel4, for
// instance, spans 268 to 377 from the top and its buttons lie at 276 to 366, so its row has to
// come before theirs. CalculateBtn and CancelBtn share one place and size, with CancelBtn hidden
// at the start.
const TControlDef TForm1::TLayoutTable::Rows[] = {
    // Page "Main"
    {"Bevel4", "", nullptr, Store<&TForm1::Bevel4>, TKind::Bevel, pMain, 8, 268, 305, 109, "", sNone, nullptr},
    {"Label7", "Playlist Editor:", nullptr, Store<&TForm1::Label7>, TKind::Label, pMain, 8, 4, 82, 13, "", sBold, nullptr},
    {"TagKindLbl", "", nullptr, Store<&TForm1::TagKindLbl>, TKind::Label, pMain, 96, 4, 156, 13, "Tags of the selected file", sRight, nullptr},
    {"Play", "Play", &TForm1::PlayClick, Store<&TForm1::Play>, TKind::FlatButton, pMain, 256, 0, 57, 21, "Play selected file", sBlueBold | sBold | sDisabled, nullptr},
    {"ListBox1", "", &TForm1::ListBox1Click, Store<&TForm1::ListBox1>, TKind::ListBox, pMain, 8, 24, 305, 217, "Double click to play selected file", sNone, nullptr},
    {"CountLbl", "", nullptr, Store<&TForm1::CountLbl>, TKind::Edit, pMain, 8, 240, 241, 21, "", sCountBox, nullptr},
    {"CalculateBtn", "Calculate", &TForm1::CalculateBtnClick, Store<&TForm1::CalculateBtn>, TKind::Button, pMain, 250, 240, 63, 21, "Calculate playlist size and duration", sNone, nullptr},
    {"CancelBtn", "Cancel", nullptr, Store<&TForm1::CancelBtn>, TKind::Button, pMain, 250, 240, 63, 21, "Stop the running command", sHidden, nullptr},
    {"RxSpeedButton3", "Build List", &TForm1::RxSpeedButton3Click, Store<&TForm1::RxSpeedButton3>, TKind::FlatButton, pMain, 18, 276, 70, 45, "Build playlist", sNone, "build"},
    {"DeleteBtn", "Delete", &TForm1::DeleteBtnClick, Store<&TForm1::DeleteBtn>, TKind::FlatButton, pMain, 89, 276, 70, 45, "Delete selected file", sNone, "delete"},
    {"RenameOneBtn", "Rename", &TForm1::RenameOneBtnClick, Store<&TForm1::RenameOneBtn>, TKind::FlatButton, pMain, 161, 276, 70, 45, "Rename selected file", sNone, "rename"},
    {"AddBtn", "Add", &TForm1::AddBtnClick, Store<&TForm1::AddBtn>, TKind::FlatButton, pMain, 232, 276, 70, 45, "Add mp3 file", sNone, "add"},
    {"ShuffleBtn", "Shuffle", &TForm1::ShuffleBtnClick, Store<&TForm1::ShuffleBtn>, TKind::FlatButton, pMain, 18, 321, 70, 45, "Shuffle playlist", sNone, "shuffle"},
    {"ClearBtn", "Clear", &TForm1::ClearBtnClick, Store<&TForm1::ClearBtn>, TKind::FlatButton, pMain, 89, 321, 70, 45, "Clear all files", sNone, "clear"},
    {"RenameAllBtn", "Rename All", &TForm1::RenameAllBtnClick, Store<&TForm1::RenameAllBtn>, TKind::FlatButton, pMain, 161, 321, 70, 45, "Rename all files", sNone, "renameall"},
    {"RxSpeedButton4", "Folder", &TForm1::RxSpeedButton4Click, Store<&TForm1::RxSpeedButton4>, TKind::FlatButton, pMain, 232, 321, 71, 45, "Scan folder", sNone, "folder"},
    {"Memo1", "", nullptr, Store<&TForm1::Memo1>, TKind::Memo, pMain, 168, 40, 137, 65, "", sHidden, nullptr},

    // Tag editor
    {"Bevel5", "", nullptr, Store<&TForm1::Bevel5>, TKind::Bevel, pWindow, 336, 0, 225, 177, "", sNone, nullptr},
    {"Label6", "ID3 Tag Editor:", nullptr, Store<&TForm1::Label6>, TKind::Label, pWindow, 400, 2, 0, 13, "", sBold | sOverFrame, nullptr},
    {"TitleEdit", "Song Title", nullptr, Store<&TForm1::TitleEdit>, TKind::Edit, pWindow, 344, 16, 209, 21, "", sTagBox, nullptr},
    {"ArtistEdit", "Song Artist", nullptr, Store<&TForm1::ArtistEdit>, TKind::Edit, pWindow, 344, 38, 153, 21, "", sTagBox, nullptr},
    {"LockArtist", "Lock", nullptr, Store<&TForm1::LockArtist>, TKind::CheckBox, pWindow, 502, 38, 48, 17, "Lock item", sLock, nullptr},
    {"AlbumEdit", "Song Album", nullptr, Store<&TForm1::AlbumEdit>, TKind::Edit, pWindow, 344, 60, 153, 21, "", sTagBox, nullptr},
    {"LockAlbum", "Lock", nullptr, Store<&TForm1::LockAlbum>, TKind::CheckBox, pWindow, 502, 60, 48, 17, "Lock item", sLock, nullptr},
    {"YearEdit", "Year", nullptr, Store<&TForm1::YearEdit>, TKind::Edit, pWindow, 344, 82, 33, 21, "", sTagBox, nullptr},
    {"LockYear", "Lock", nullptr, Store<&TForm1::LockYear>, TKind::CheckBox, pWindow, 380, 84, 48, 17, "Lock item", sLock, nullptr},
    {"cbGenre", "Unknown", nullptr, Store<&TForm1::cbGenre>, TKind::ComboBox, pWindow, 432, 82, 65, 21, "", sTagBox, nullptr},
    {"LockGenre", "Lock", nullptr, Store<&TForm1::LockGenre>, TKind::CheckBox, pWindow, 502, 82, 48, 17, "Lock item", sLock, nullptr},
    {"CommentEdit", "Comments", nullptr, Store<&TForm1::CommentEdit>, TKind::Edit, pWindow, 344, 104, 153, 21, "", sTagBox, nullptr},
    {"LockComment", "Lock", nullptr, Store<&TForm1::LockComment>, TKind::CheckBox, pWindow, 502, 104, 48, 17, "Lock item", sLock, nullptr},
    {"SizeEdit", "Size", nullptr, Store<&TForm1::SizeEdit>, TKind::Edit, pWindow, 344, 126, 57, 21, "", sStreamBox, nullptr},
    {"BitEdit", "Bit Rate", nullptr, Store<&TForm1::BitEdit>, TKind::Edit, pWindow, 400, 126, 57, 21, "", sStreamBox, nullptr},
    {"RateEdit", "Sample Rate", nullptr, Store<&TForm1::RateEdit>, TKind::Edit, pWindow, 456, 126, 96, 21, "", sStreamBox, nullptr},
    {"DurationEdit", "Song Duration", nullptr, Store<&TForm1::DurationEdit>, TKind::Edit, pWindow, 344, 148, 92, 21, "", sStreamBox, nullptr},
    {"WriteID", "Write ID3 Tag", &TForm1::WriteIDClick, Store<&TForm1::WriteID>, TKind::Button, pWindow, 440, 148, 113, 21, "Write ID3 Tag", sNone, nullptr},

    // Rename options
    {"Bevel6", "", nullptr, Store<&TForm1::Bevel6>, TKind::Bevel, pWindow, 336, 184, 225, 76, "", sNone, nullptr},
    {"Label5", "Rename file options:", nullptr, Store<&TForm1::Label5>, TKind::Label, pWindow, 344, 180, 0, 13, "", sOverFrame, nullptr},
    {"RadioGroup1", "", nullptr, Store<&TForm1::RadioGroup1>, TKind::EmptyFrame, pWindow, 344, 194, 209, 21, "", sNone, nullptr},
    {"TitleRb", "Song Title", nullptr, Store<&TForm1::TitleRb>, TKind::RadioButton, pWindow, 352, 196, 89, 17, "", sNone, nullptr},
    {"TitArtRb", "Artist + Title", nullptr, Store<&TForm1::TitArtRb>, TKind::RadioButton, pWindow, 472, 196, 73, 17, "", sChecked, nullptr},
    {"Label8", "Artist+Title separator:", nullptr, Store<&TForm1::Label8>, TKind::Label, pWindow, 352, 221, 99, 13, "", sNone, nullptr},
    {"Separator", " - ", nullptr, Store<&TForm1::Separator>, TKind::Edit, pWindow, 528, 217, 25, 21, "", sNone, nullptr},
    // The pattern in effect: a mode's pattern, or one of the user's own.
    {"PatternBox", "%A% - %T%", nullptr, Store<&TForm1::PatternBox>, TKind::ComboBox, pWindow, 344, 239, 185, 20, "Rename pattern: text and items such as %A%, %T%, %TR,R,2,0%; \"/\" makes folders", sNone, nullptr},
    {"PatternItemsBtn", "%", nullptr, Store<&TForm1::PatternItemsBtn>, TKind::Button, pWindow, 531, 239, 22, 20, "Insert an item", sNone, nullptr},

    // Build options
    {"Bevel7", "", nullptr, Store<&TForm1::Bevel7>, TKind::Bevel, pWindow, 336, 268, 225, 33, "", sNone, nullptr},
    {"Label9", "Build List Options:", nullptr, Store<&TForm1::Label9>, TKind::Label, pWindow, 344, 262, 0, 13, "", sOverFrame, nullptr},
    {"ckDrive", "Include drive letter in path", nullptr, Store<&TForm1::ckDrive>, TKind::CheckBox, pWindow, 376, 276, 153, 17, "", sChecked, nullptr},

    // Player panel
    {"Bevel1", "", nullptr, Store<&TForm1::Bevel1>, TKind::Bevel, pWindow, 336, 312, 225, 97, "", sNone, nullptr},
    {"Label3", "Winamp remote control:", nullptr, Store<&TForm1::Label3>, TKind::Label, pWindow, 344, 304, 0, 13, "", sOverFrame, nullptr},
    {"LEDMeter1", "", nullptr, Store<&TForm1::LEDMeter1>, TKind::LEDMeter, pWindow, 344, 320, 209, 8, "", sNone, nullptr},
    {"LEDMeter2", "", nullptr, Store<&TForm1::LEDMeter2>, TKind::LEDMeter, pWindow, 344, 328, 209, 8, "", sNone, nullptr},
    {"Label4", "", nullptr, Store<&TForm1::Label4>, TKind::Label, pWindow, 344, 338, 209, 17, "", sPosition, nullptr},
    {"ckOn", "On", &TForm1::ckOnClick, Store<&TForm1::ckOn>, TKind::CheckBox, pWindow, 344, 360, 41, 17, "Start Winamp", sNone, nullptr},
    {"CheckBox1", "Stay on Top", &TForm1::CheckBox1Click, Store<&TForm1::CheckBox1>, TKind::CheckBox, pWindow, 384, 360, 81, 17, "Set Winamp Always stay on Top", sNone, nullptr},
    {"RxSpeedButton2", "", &TForm1::RxSpeedButton2Click, Store<&TForm1::RxSpeedButton2>, TKind::PictureButton, pWindow, 472, 357, 16, 16, "", sNone, "back"},
    {"RxSpeedButton8", "", &TForm1::RxSpeedButton8Click, Store<&TForm1::RxSpeedButton8>, TKind::PictureButton, pWindow, 488, 357, 16, 16, "", sNone, "pause"},
    {"RxSpeedButton9", "", &TForm1::RxSpeedButton9Click, Store<&TForm1::RxSpeedButton9>, TKind::PictureButton, pWindow, 504, 357, 16, 16, "", sNone, "stop"},
    {"RxSpeedButton10", "", &TForm1::RxSpeedButton10Click, Store<&TForm1::RxSpeedButton10>, TKind::PictureButton, pWindow, 520, 357, 16, 16, "", sNone, "play"},
    {"RxSpeedButton11", "", &TForm1::RxSpeedButton11Click, Store<&TForm1::RxSpeedButton11>, TKind::PictureButton, pWindow, 536, 357, 16, 16, "", sNone, "forward"},
    {"RxSpeedButton1", "Quit", &TForm1::RxSpeedButton1Click, Store<&TForm1::RxSpeedButton1>, TKind::PictureButton, pWindow, 344, 380, 65, 25, "Quit", sNone, nullptr},
    {"RxSpeedButton5", "PL", &TForm1::RxSpeedButton5Click, Store<&TForm1::RxSpeedButton5>, TKind::PictureButton, pWindow, 416, 380, 65, 25, "Open WInamp Playlist", sNone, nullptr},
    {"RxSpeedButton6", "EQ", &TForm1::RxSpeedButton6Click, Store<&TForm1::RxSpeedButton6>, TKind::PictureButton, pWindow, 488, 380, 65, 25, "Open WInamp EQ", sNone, nullptr},

    // Page "About and Credits"
    {"SecretPanel1", "", &TForm1::SecretPanel1Click, Store<&TForm1::SecretPanel1>, TKind::CreditsPanel, pAbout, 12, 8, 297, 177, "", sNone, nullptr},
    {"Bevel2", "", nullptr, Store<&TForm1::Bevel2>, TKind::Bevel, pAbout, 12, 200, 297, 49, "", sNone, nullptr},
    {"Label1", "", nullptr, Store<&TForm1::Label1>, TKind::Label, pAbout, 98, 208, 138, 13, "", sBold, nullptr},
    {"qxURLLabel1", "", nullptr, Store<&TForm1::qxURLLabel1>, TKind::URLLabel, pAbout, 104, 224, 124, 13, "", sNone, nullptr},
    {"Bevel3", "", nullptr, Store<&TForm1::Bevel3>, TKind::Bevel, pAbout, 12, 256, 297, 50, "", sNone, nullptr},
    {"Image1", "", &TForm1::Image1Click, Store<&TForm1::Image1>, TKind::Image, pAbout, 32, 264, 89, 32, "", sNone, nullptr},
};

namespace {

// A text box that does not select its whole text when it gets the focus.
class TEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Used for the Edit rows and for the line edit inside each combo box, so tabbing into a field
    // and typing adds to its text instead of replacing it.
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class must run first: it is what selects the text on keyboard focus, and
        // deselecting before it would have no effect.
        QLineEdit::focusInEvent(event);
        deselect();
    }
};

// The picture of the About page: a click runs OnClick.
class TImage final : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; the click then goes on to QLabel like any other event. BindClick fills it
    // for a row with a handler.
    std::function<void(QObject* Sender)> OnClick;

protected:
    // Acts on release, not on press, so a user can still back out by dragging off the picture
    // before letting go of the button.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The position is relative to the label, as rect() is, so the two can be compared
        // directly. Other mouse buttons and releases outside fall through to QLabel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
            OnClick(this);
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
};

// The picture of a flat button: the transport glyphs of the widgets, the
// pictures of the page "Main" from this folder's resources.
QPixmap GlyphPicture(const char* name)
{
    // Built once, on the first call. The names must match the Glyph column letter for letter,
    // because a misspelt one isn't reported but is looked up as a resource picture instead.
    static const struct {
        const char* Name;
        TTransportGlyph Glyph;
    } kTransport[] = {{"back", TTransportGlyph::Back}, {"pause", TTransportGlyph::Pause},
                      {"stop", TTransportGlyph::Stop}, {"play", TTransportGlyph::Play},
                      {"forward", TTransportGlyph::Forward}};
    // Compares the characters, not the pointers. "pause" matches the second entry and returns its
    // transport glyph; "build" matches none of the five and becomes ":/glyphs/build.xpm". The name
    // must not be null, which CreateControl checks before calling.
    for (const auto& t : kTransport)
        if (std::string_view(name) == t.Name)
            return TransportGlyph(t.Glyph);
    // A name with no such resource gives a null pixmap rather than an error.
    return QPixmap(QStringLiteral(":/glyphs/%1.xpm").arg(QLatin1String(name)));
}

// Sets several roles at once because widget classes read different ones: line edits paint with
// Base and Text, labels with Window and WindowText, buttons with ButtonText. One helper thus
// serves every coloured look.
void SetColours(QWidget* widget, const QColor& background, const QColor& text)
{
    // Starts from the widget's present palette, so the roles not named here keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    widget->setPalette(palette);
}

const QColor kLime(0, 255, 0);
const QColor kPaleYellow(255, 255, 128);
const QColor kYellow(255, 255, 0);

// Makes the widget for a row as a child of `parent`, which then owns it. Only what depends on the
// kind is set here; name, look, place, member and click follow in CreateControls. Kinds without a
// text of their own, such as the list box, the memo and the frames, ignore the caption.
QWidget* CreateControl(const TControlDef& def, QWidget* parent)
{
    const QString caption = QString::fromUtf8(def.Caption);
    switch (def.Kind) {
    case TKind::Label: {
        auto* label = new QLabel(caption, parent);
        // A label doesn't paint its background by default, so without the fill the black that
        // ApplyStyle puts into the palette would not show.
        if (def.Style & sPosition) {
            label->setAlignment(Qt::AlignCenter);
            label->setAutoFillBackground(true);
        }
        // Comes after the sPosition test, so with both bits set the right alignment would win.
        if (def.Style & sRight)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    }
    case TKind::Button: return new QPushButton(caption, parent);
    case TKind::FlatButton:
    case TKind::PictureButton: {
        auto* button = new widgets::TFlatButton(parent);
        button->setText(caption);
        // Only captioned picture buttons, such as Quit, PL and EQ, get a permanently raised edge.
        // The transport buttons have no caption and keep the setting TFlatButton gives them.
        if (def.Kind == TKind::PictureButton && caption.isEmpty() == false)
            button->setAutoRaise(false);
        if (def.Glyph)
            button->setGlyph(GlyphPicture(def.Glyph));
        else
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    }
    case TKind::ListBox: return new TListBox(parent);
    case TKind::Edit: {
        auto* edit = new TEdit(caption, parent);
        // A line edit made with a text has its cursor at the end; moving it to the start shows the
        // beginning of a text that is too long for the box.
        edit->setCursorPosition(0);
        return edit;
    }
    case TKind::Memo: return new QPlainTextEdit(parent);
    case TKind::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        // The state is set before any handler is bound, and BindClick listens to `clicked`, which
        // setChecked doesn't emit. Starting checked therefore never runs a click handler.
        box->setChecked(def.Style & sChecked);
        return box;
    }
    case TKind::RadioButton: {
        auto* radio = new QRadioButton(caption, parent);
        // Radio buttons with the same parent exclude each other. TitleRb and TitArtRb are both
        // children of the client area, not of RadioGroup1, which is only a frame behind them.
        // Another radio button with pWindow as its parent would join the same choice.
        radio->setChecked(def.Style & sChecked);
        return radio;
    }
    // The style sheet below gives every combo box the black and lime look, so PatternBox has it
    // although its row says sNone.
    case TKind::ComboBox: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // Without this, pressing Enter would add the typed text to the drop-down list.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The combo box takes ownership of the new line edit. The completer is removed after this
        // call, not before, because a line edit without a completer is given a default one when it
        // is set.
        box->setLineEdit(new TEdit(box));
        box->setCompleter(nullptr); // typed text stays as typed
        // A narrow button, so the design width shows the whole text.
        box->setStyleSheet(QStringLiteral("QComboBox { padding: 1px 1px 1px 2px; border: 1px solid gray; background: black; color: lime; }"
                                          "QComboBox::drop-down { width: 12px; }"));
        // The list has no entries yet, so the starting text can't be selected from it and is put
        // straight into the edit field.
        box->setEditText(caption);
        box->lineEdit()->setCursorPosition(0);
        return box;
    }
    case TKind::Bevel: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        // A frame covers the area of the controls it surrounds, so mouse events pass through it to
        // whatever lies beneath.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        return frame;
    }
    case TKind::EmptyFrame: return new QGroupBox(parent);
    case TKind::LEDMeter: return new TLEDMeter(parent);
    case TKind::CreditsPanel: return new TSecretPanel(parent);
    case TKind::URLLabel: return new TqxURLLabel(parent);
    case TKind::Image: return new TImage(parent);
    }
    // Reached only if Kind holds a value without a case.
    return nullptr;
}

// Must run before CreateControls measures the control, because bold text is wider and changes the
// size hint. It goes by the style bits alone, so a bit works on any kind of widget that uses the
// font or palette role in question.
void ApplyStyle(const TControlDef& def, QWidget* widget)
{
    // A copy that sBold and sLock both change; it has no effect until setFont hands it back to the
    // widget.
    QFont font = widget->font();
    if (def.Style & sBold) {
        font.setBold(true);
        widget->setFont(font);
    }
    if (def.Style & sTagBox) SetColours(widget, Qt::black, kLime);
    if (def.Style & sStreamBox) SetColours(widget, Qt::black, kPaleYellow);
    if (def.Style & sCountBox) SetColours(widget, Qt::black, kYellow);
    if (def.Style & sPosition) SetColours(widget, Qt::black, kLime);
    // Brings its own bold, so the Lock rows don't need sBold as well.
    if (def.Style & sLock) {
        font.setBold(true);
        widget->setFont(font);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        widget->setPalette(palette);
    }
    // Both text roles are set, so the colour holds whichever of them the widget paints its caption
    // with.
    if (def.Style & sBlueBold) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::ButtonText, Qt::blue);
        palette.setColor(QPalette::WindowText, Qt::blue);
        widget->setPalette(palette);
    }
    // The label paints over the frame line behind its text. Label5, for example, covers 180 to 193
    // from the top while the edge of Bevel6 runs at 184; without the fill, the line would show
    // through the caption.
    if (def.Style & sOverFrame)
        widget->setAutoFillBackground(true);
    if (def.Style & sDisabled)
        widget->setEnabled(false);
    // An explicit hide also lasts when the window is shown: Qt then shows the children except
    // those hidden this way. CancelBtn and Memo1 rely on it.
    if (def.Style & sHidden)
        widget->hide();
    // Hints are kept with the controls; the window does not show them.
    widget->setProperty("hint", QString::fromUtf8(def.Hint));
}

// Runs `handler` on the control's click, through the window's error guard.
void BindClick(TForm1& form, QWidget* control, THandler handler)
{
    // The handler is copied and the form is held by reference, so the form must outlive the
    // control; it does, since the control is a descendant of the window. Each control type below
    // passes itself as the sender.
    const auto run = [&form, handler](QObject* sender) { TForm1::Guarded([&] { (form.*handler)(sender); }); };
    // Covers push buttons, flat buttons, check boxes and radio buttons in one branch. The form is
    // the context object, so the connection ends with it. The other types have no common signal
    // here and take a callback in their OnClick instead.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, &form, [run, button] { run(button); });
    else if (auto* list = dynamic_cast<TListBox*>(control))
        list->OnClick = [run](TListBox* sender) { run(sender); };
    else if (auto* panel = dynamic_cast<TSecretPanel*>(control))
        panel->OnClick = run;
    else if (auto* image = dynamic_cast<TImage*>(control))
        image->OnClick = run;
    else
        Q_ASSERT_X(false, "TForm1", "a control of the layout has a click handler but no click");
}

} // namespace

// Builds the client area and the two tab pages first, as they are the parents of everything else,
// then works through the table row by row, and last sets what the table has no column for. The
// window's control members are filled here, so nothing may use them before this has run.
void TForm1::CreateControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The window takes ownership and keeps the widget below the menu bar, so the positions in the
    // table don't have to allow for the menu's height.
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Fills the left side; the controls placed on the window itself start at 336. The height
    // matches the player panel, whose frame ends at 312 + 97 = 409.
    PageControl1->setGeometry(0, 0, 329, 409);
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setAttribute(Qt::WA_Hover); // hot tracking of the tabs
    // The pages are made without a parent; addTab hands them to the tab widget, which owns them
    // from then on.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Main"));
    PageControl1->addTab(TabSheet2, QStringLiteral("About and Credits"));
    PageControl1->setCurrentWidget(TabSheet1);

    // The order of the steps matters: the look is applied before the width is measured, and the
    // member is stored before the click is bound, so a handler can count on finding its own
    // control.
    for (const TControlDef& def : TLayoutTable::Rows) {
        QWidget* parent = def.Parent == pMain ? TabSheet1 : def.Parent == pAbout ? TabSheet2 : client;
        QWidget* control = CreateControl(def, parent);
        control->setObjectName(QString::fromUtf8(def.Name));
        ApplyStyle(def, control);
        int width = def.Width;
        // Label6 has a design width of 0 and gets the width of its bold caption. Label4 has
        // sPosition and keeps its 209, because its black box must span the panel whatever its text
        // is. TagKindLbl is empty at the start and keeps its 156.
        if ((qobject_cast<QLabel*>(control) && !(def.Style & sPosition)) || qobject_cast<QCheckBox*>(control) ||
            qobject_cast<QRadioButton*>(control)) {
            // Captions are never clipped: a label sizes itself to its caption,
            // as the table gives it; a check box or radio button whose caption the
            // platform's indicator pushes past its design width grows.
            width = std::max(width, control->sizeHint().width());
        }
        control->setGeometry(def.Left, def.Top, width, def.Height);
        def.Member(*this, control);
        // Rows without a handler, such as CancelBtn, are left unconnected here.
        if (def.Click)
            BindClick(*this, control, def.Click);
    }

    // The look of the About page's controls.
    SecretPanel1->setColor(Qt::black);
    SecretPanel1->setTextColor(QColor(90, 164, 245));
    SecretPanel1->setAlignment(Qt::AlignHCenter);
    SecretPanel1->setLines(maker::CreditLines());
    SecretPanel1->setGlyph(LogoPicture());
    SecretPanel1->setInterval(30);
    SecretPanel1->setCycled(true);
    // Switched on last, when the lines, the glyph, the interval and the cycling are already in
    // place.
    SecretPanel1->setActive(true);
    SecretPanel1->setCursor(Qt::PointingHandCursor);
    // The row of Label1 has an empty caption, so the loop could only give it the design width of
    // 138. It is measured again below, now that the text is known, and grows if the text needs
    // more.
    Label1->setText(QString::fromUtf8(maker::Domain) + QStringLiteral(" webpage:"));
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    // A copy, so the underline goes into the link look only; the passive look below takes the
    // label's own font, which stays plain.
    QFont linkFont = qxURLLabel1->font();
    linkFont.setUnderline(true);
    qxURLLabel1->setLinkFont({linkFont, Qt::blue});
    qxURLLabel1->setPassiveFont({qxURLLabel1->font(), palette().color(QPalette::WindowText)});
    qxURLLabel1->setLinkType(TqxLinkType::http);
    qxURLLabel1->setLabelType(TqxLabelType::Auto);
    qxURLLabel1->setShowPrefix(false);
    qxURLLabel1->setURLAsHint(true);
    qxURLLabel1->setURL(QString::fromUtf8(maker::Host));
    qxURLLabel1->setCaption(QString::fromUtf8(maker::Address));
    Image1->setPixmap(BadgePicture());
    // Takes the size of the picture so that the area that reacts to a click matches what is seen.
    // With an empty picture the label keeps the 89 x 32 of the table.
    Image1->resize(Image1->pixmap().size().isEmpty() ? Image1->size() : Image1->pixmap().size());
    Image1->setCursor(Qt::PointingHandCursor);
}
