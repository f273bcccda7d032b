// The layout of the main window: every control with its place, size,
// caption, hint and look (the menu is in Unit1Menu.cpp). Positions are left,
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
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <map>

namespace {

enum class TKind {
    Label, Button, FlatButton, PictureButton, ListBox, Edit, Memo, CheckBox, RadioButton, ComboBox,
    Bevel, EmptyFrame, LEDMeter, CreditsPanel, URLLabel, Image,
};

enum TParent { pWindow, pMain, pAbout };

// Looks of a control, as bits.
enum TStyle : unsigned {
    sNone = 0,
    sBold = 1u << 0,
    sTagBox = 1u << 1,     // black box, lime text
    sStreamBox = 1u << 2,  // black box, pale yellow text (255, 255, 128)
    sCountBox = 1u << 3,   // black box, yellow text
    sLock = 1u << 4,       // bold black caption on the button face
    sBlueBold = 1u << 5,   // blue bold caption
    sPosition = 1u << 6,   // centred, lime on black
    sHidden = 1u << 7,
    sDisabled = 1u << 8,
    sChecked = 1u << 9,
    sOverFrame = 1u << 10, // a group's caption label, painted over its frame
};

struct TControlDef {
    const char* Name;
    TKind Kind;
    TParent Parent;
    int Left, Top, Width, Height;
    const char* Caption; // caption or text at start
    const char* Hint;
    unsigned Style;
    const char* Glyph;   // picture of a flat button (two glyphs side by side)
};

// In creation order: frames before what they surround, so the controls lie
// on top of them.
static const TControlDef kLayout[] = {
    // Page "Main"
    {"Bevel4", TKind::Bevel, pMain, 8, 268, 305, 109, "", "", sNone, nullptr},
    {"Label7", TKind::Label, pMain, 8, 4, 82, 13, "Playlist Editor:", "", sBold, nullptr},
    {"Play", TKind::FlatButton, pMain, 256, 0, 57, 21, "Play", "Play selected file", sBlueBold | sBold | sDisabled, nullptr},
    {"ListBox1", TKind::ListBox, pMain, 8, 24, 305, 217, "", "Double click to play selected file", sNone, nullptr},
    {"CountLbl", TKind::Edit, pMain, 8, 240, 241, 21, "", "", sCountBox, nullptr},
    {"CalculateBtn", TKind::Button, pMain, 250, 240, 63, 21, "Calculate", "Calculate playlist size and duration", sNone, nullptr},
    {"RxSpeedButton3", TKind::FlatButton, pMain, 18, 276, 70, 45, "Build List", "Build playlist", sNone, "build"},
    {"DeleteBtn", TKind::FlatButton, pMain, 89, 276, 70, 45, "Delete", "Delete selected file", sNone, "delete"},
    {"RenameOneBtn", TKind::FlatButton, pMain, 161, 276, 70, 45, "Rename", "Rename selected file", sNone, "rename"},
    {"AddBtn", TKind::FlatButton, pMain, 232, 276, 70, 45, "Add", "Add mp3 file", sNone, "add"},
    {"ShuffleBtn", TKind::FlatButton, pMain, 18, 321, 70, 45, "Shuffle", "Shuffle playlist", sNone, "shuffle"},
    {"ClearBtn", TKind::FlatButton, pMain, 89, 321, 70, 45, "Clear", "Clear all files", sNone, "clear"},
    {"RenameAllBtn", TKind::FlatButton, pMain, 161, 321, 70, 45, "Rename All", "Rename all files", sNone, "renameall"},
    {"RxSpeedButton4", TKind::FlatButton, pMain, 232, 321, 71, 45, "Folder", "Scan folder", sNone, "folder"},
    {"Memo1", TKind::Memo, pMain, 168, 40, 137, 65, "", "", sHidden, nullptr},

    // Tag editor
    {"Bevel5", TKind::Bevel, pWindow, 336, 0, 225, 177, "", "", sNone, nullptr},
    {"Label6", TKind::Label, pWindow, 400, 2, 0, 13, "ID3 Tag Editor:", "", sBold | sOverFrame, nullptr},
    {"TitleEdit", TKind::Edit, pWindow, 344, 16, 209, 21, "Song Title", "", sTagBox, nullptr},
    {"ArtistEdit", TKind::Edit, pWindow, 344, 38, 153, 21, "Song Artist", "", sTagBox, nullptr},
    {"LockArtist", TKind::CheckBox, pWindow, 502, 38, 48, 17, "Lock", "Lock item", sLock, nullptr},
    {"AlbumEdit", TKind::Edit, pWindow, 344, 60, 153, 21, "Song Album", "", sTagBox, nullptr},
    {"LockAlbum", TKind::CheckBox, pWindow, 502, 60, 48, 17, "Lock", "Lock item", sLock, nullptr},
    {"YearEdit", TKind::Edit, pWindow, 344, 82, 33, 21, "Year", "", sTagBox, nullptr},
    {"LockYear", TKind::CheckBox, pWindow, 380, 84, 48, 17, "Lock", "Lock item", sLock, nullptr},
    {"cbGenre", TKind::ComboBox, pWindow, 432, 82, 65, 21, "Unknown", "", sTagBox, nullptr},
    {"LockGenre", TKind::CheckBox, pWindow, 502, 82, 48, 17, "Lock", "Lock item", sLock, nullptr},
    {"CommentEdit", TKind::Edit, pWindow, 344, 104, 153, 21, "Comments", "", sTagBox, nullptr},
    {"LockComment", TKind::CheckBox, pWindow, 502, 104, 48, 17, "Lock", "Lock item", sLock, nullptr},
    {"SizeEdit", TKind::Edit, pWindow, 344, 126, 57, 21, "Size", "", sStreamBox, nullptr},
    {"BitEdit", TKind::Edit, pWindow, 400, 126, 57, 21, "Bit Rate", "", sStreamBox, nullptr},
    {"RateEdit", TKind::Edit, pWindow, 456, 126, 96, 21, "Sample Rate", "", sStreamBox, nullptr},
    {"DurationEdit", TKind::Edit, pWindow, 344, 148, 92, 21, "Song Duration", "", sStreamBox, nullptr},
    {"WriteID", TKind::Button, pWindow, 440, 148, 113, 21, "Write ID3 Tag", "Write ID3 Tag", sNone, nullptr},

    // Rename options
    {"Bevel6", TKind::Bevel, pWindow, 336, 184, 225, 76, "", "", sNone, nullptr},
    {"Label5", TKind::Label, pWindow, 344, 180, 0, 13, "Rename file options:", "", sOverFrame, nullptr},
    {"RadioGroup1", TKind::EmptyFrame, pWindow, 344, 194, 209, 33, "", "", sNone, nullptr},
    {"TitleRb", TKind::RadioButton, pWindow, 352, 206, 89, 17, "Song Title", "", sNone, nullptr},
    {"TitArtRb", TKind::RadioButton, pWindow, 472, 206, 73, 17, "Artist + Title", "", sChecked, nullptr},
    {"Label8", TKind::Label, pWindow, 352, 236, 99, 13, "Artist+Title separator:", "", sNone, nullptr},
    {"Separator", TKind::Edit, pWindow, 528, 232, 25, 21, " - ", "", sNone, nullptr},

    // Build options
    {"Bevel7", TKind::Bevel, pWindow, 336, 268, 225, 33, "", "", sNone, nullptr},
    {"Label9", TKind::Label, pWindow, 344, 262, 0, 13, "Build List Options:", "", sOverFrame, nullptr},
    {"ckDrive", TKind::CheckBox, pWindow, 376, 276, 153, 17, "Include drive letter in path", "", sChecked, nullptr},

    // Player panel
    {"Bevel1", TKind::Bevel, pWindow, 336, 312, 225, 97, "", "", sNone, nullptr},
    {"Label3", TKind::Label, pWindow, 344, 304, 0, 13, "Winamp remote control:", "", sOverFrame, nullptr},
    {"LEDMeter1", TKind::LEDMeter, pWindow, 344, 320, 209, 8, "", "", sNone, nullptr},
    {"LEDMeter2", TKind::LEDMeter, pWindow, 344, 328, 209, 8, "", "", sNone, nullptr},
    {"Label4", TKind::Label, pWindow, 344, 338, 209, 17, "", "", sPosition, nullptr},
    {"ckOn", TKind::CheckBox, pWindow, 344, 360, 41, 17, "On", "Start Winamp", sNone, nullptr},
    {"CheckBox1", TKind::CheckBox, pWindow, 384, 360, 81, 17, "Stay on Top", "Set Winamp Always stay on Top", sNone, nullptr},
    {"RxSpeedButton2", TKind::PictureButton, pWindow, 472, 357, 16, 16, "", "", sNone, "back"},
    {"RxSpeedButton8", TKind::PictureButton, pWindow, 488, 357, 16, 16, "", "", sNone, "pause"},
    {"RxSpeedButton9", TKind::PictureButton, pWindow, 504, 357, 16, 16, "", "", sNone, "stop"},
    {"RxSpeedButton10", TKind::PictureButton, pWindow, 520, 357, 16, 16, "", "", sNone, "play"},
    {"RxSpeedButton11", TKind::PictureButton, pWindow, 536, 357, 16, 16, "", "", sNone, "forward"},
    {"RxSpeedButton1", TKind::PictureButton, pWindow, 344, 380, 65, 25, "Quit", "Quit", sNone, nullptr},
    {"RxSpeedButton5", TKind::PictureButton, pWindow, 416, 380, 65, 25, "PL", "Open WInamp Playlist", sNone, nullptr},
    {"RxSpeedButton6", TKind::PictureButton, pWindow, 488, 380, 65, 25, "EQ", "Open WInamp EQ", sNone, nullptr},

    // Page "About and Credits"
    {"SecretPanel1", TKind::CreditsPanel, pAbout, 12, 8, 297, 177, "", "", sNone, nullptr},
    {"Bevel2", TKind::Bevel, pAbout, 12, 200, 297, 49, "", "", sNone, nullptr},
    {"Label1", TKind::Label, pAbout, 98, 208, 138, 13, "", "", sBold, nullptr},
    {"qxURLLabel1", TKind::URLLabel, pAbout, 104, 224, 124, 13, "", "", sNone, nullptr},
    {"Bevel3", TKind::Bevel, pAbout, 12, 256, 297, 50, "", "", sNone, nullptr},
    {"Image1", TKind::Image, pAbout, 32, 264, 89, 32, "", "", sNone, nullptr},
};

// A text box that does not select its whole text when it gets the focus.
class TEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        deselect();
    }
};

// The picture of a flat button: the transport glyphs of the widgets, the
// pictures of the page "Main" from this folder's resources.
QPixmap GlyphPicture(const char* name)
{
    static const struct {
        const char* Name;
        TTransportGlyph Glyph;
    } kTransport[] = {{"back", TTransportGlyph::Back}, {"pause", TTransportGlyph::Pause},
                      {"stop", TTransportGlyph::Stop}, {"play", TTransportGlyph::Play},
                      {"forward", TTransportGlyph::Forward}};
    for (const auto& t : kTransport)
        if (std::string_view(name) == t.Name)
            return TransportGlyph(t.Glyph);
    return QPixmap(QStringLiteral(":/glyphs/%1.xpm").arg(QLatin1String(name)));
}

void SetColours(QWidget* widget, const QColor& background, const QColor& text)
{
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

QWidget* CreateControl(const TControlDef& def, QWidget* parent)
{
    const QString caption = QString::fromUtf8(def.Caption);
    switch (def.Kind) {
    case TKind::Label: {
        auto* label = new QLabel(caption, parent);
        if (def.Style & sPosition) {
            label->setAlignment(Qt::AlignCenter);
            label->setAutoFillBackground(true);
        }
        return label;
    }
    case TKind::Button: return new QPushButton(caption, parent);
    case TKind::FlatButton:
    case TKind::PictureButton: {
        auto* button = new widgets::TFlatButton(parent);
        button->setText(caption);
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
        edit->setCursorPosition(0);
        return edit;
    }
    case TKind::Memo: return new QPlainTextEdit(parent);
    case TKind::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setChecked(def.Style & sChecked);
        return box;
    }
    case TKind::RadioButton: {
        auto* radio = new QRadioButton(caption, parent);
        radio->setChecked(def.Style & sChecked);
        return radio;
    }
    case TKind::ComboBox: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setLineEdit(new TEdit(box));
        box->setCompleter(nullptr); // typed text stays as typed
        // A narrow button, so the stored width shows the whole text.
        box->setStyleSheet(QStringLiteral("QComboBox { padding: 1px 1px 1px 2px; border: 1px solid gray; background: black; color: lime; }"
                                          "QComboBox::drop-down { width: 12px; }"));
        box->setEditText(caption);
        box->lineEdit()->setCursorPosition(0);
        return box;
    }
    case TKind::Bevel: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        return frame;
    }
    case TKind::EmptyFrame: return new QGroupBox(parent);
    case TKind::LEDMeter: return new TLEDMeter(parent);
    case TKind::CreditsPanel: return new TSecretPanel(parent);
    case TKind::URLLabel: return new TqxURLLabel(parent);
    case TKind::Image: return new QLabel(parent);
    }
    return nullptr;
}

void ApplyStyle(const TControlDef& def, QWidget* widget)
{
    QFont font = widget->font();
    if (def.Style & sBold) {
        font.setBold(true);
        widget->setFont(font);
    }
    if (def.Style & sTagBox) SetColours(widget, Qt::black, kLime);
    if (def.Style & sStreamBox) SetColours(widget, Qt::black, kPaleYellow);
    if (def.Style & sCountBox) SetColours(widget, Qt::black, kYellow);
    if (def.Style & sPosition) SetColours(widget, Qt::black, kLime);
    if (def.Style & sLock) {
        font.setBold(true);
        widget->setFont(font);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        widget->setPalette(palette);
    }
    if (def.Style & sBlueBold) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::ButtonText, Qt::blue);
        palette.setColor(QPalette::WindowText, Qt::blue);
        widget->setPalette(palette);
    }
    if (def.Style & sOverFrame)
        widget->setAutoFillBackground(true);
    if (def.Style & sDisabled)
        widget->setEnabled(false);
    if (def.Style & sHidden)
        widget->hide();
    // Hints are stored with the controls; the window does not show them.
    widget->setProperty("hint", QString::fromUtf8(def.Hint));
}

template <class T>
T* Find(const std::map<std::string, QWidget*>& controls, const char* name)
{
    auto it = controls.find(name);
    T* control = it == controls.end() ? nullptr : dynamic_cast<T*>(it->second);
    Q_ASSERT_X(control, "TForm1", name);
    return control;
}

} // namespace

void TForm1::CreateControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 329, 409);
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setAttribute(Qt::WA_Hover); // hot tracking of the tabs
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Main"));
    PageControl1->addTab(TabSheet2, QStringLiteral("About and Credits"));
    PageControl1->setCurrentWidget(TabSheet1);

    std::map<std::string, QWidget*> controls;
    for (const TControlDef& def : kLayout) {
        QWidget* parent = def.Parent == pMain ? TabSheet1 : def.Parent == pAbout ? TabSheet2 : client;
        QWidget* control = CreateControl(def, parent);
        control->setObjectName(QString::fromUtf8(def.Name));
        ApplyStyle(def, control);
        int width = def.Width;
        if ((qobject_cast<QLabel*>(control) && !(def.Style & sPosition)) || qobject_cast<QCheckBox*>(control) ||
            qobject_cast<QRadioButton*>(control)) {
            // Captions are never clipped: a label sizes itself to its caption,
            // as it was stored; a check box or radio button whose caption the
            // platform's indicator pushes past its stored width grows.
            width = std::max(width, control->sizeHint().width());
        }
        control->setGeometry(def.Left, def.Top, width, def.Height);
        controls[def.Name] = control;
    }

    Label7 = Find<QLabel>(controls, "Label7");
    Play = Find<widgets::TFlatButton>(controls, "Play");
    ListBox1 = Find<TListBox>(controls, "ListBox1");
    CountLbl = Find<QLineEdit>(controls, "CountLbl");
    CalculateBtn = Find<QPushButton>(controls, "CalculateBtn");
    Bevel4 = Find<QFrame>(controls, "Bevel4");
    RxSpeedButton3 = Find<widgets::TFlatButton>(controls, "RxSpeedButton3");
    DeleteBtn = Find<widgets::TFlatButton>(controls, "DeleteBtn");
    RenameOneBtn = Find<widgets::TFlatButton>(controls, "RenameOneBtn");
    AddBtn = Find<widgets::TFlatButton>(controls, "AddBtn");
    ShuffleBtn = Find<widgets::TFlatButton>(controls, "ShuffleBtn");
    ClearBtn = Find<widgets::TFlatButton>(controls, "ClearBtn");
    RenameAllBtn = Find<widgets::TFlatButton>(controls, "RenameAllBtn");
    RxSpeedButton4 = Find<widgets::TFlatButton>(controls, "RxSpeedButton4");
    Memo1 = Find<QPlainTextEdit>(controls, "Memo1");
    Bevel5 = Find<QFrame>(controls, "Bevel5");
    Label6 = Find<QLabel>(controls, "Label6");
    TitleEdit = Find<QLineEdit>(controls, "TitleEdit");
    ArtistEdit = Find<QLineEdit>(controls, "ArtistEdit");
    LockArtist = Find<QCheckBox>(controls, "LockArtist");
    AlbumEdit = Find<QLineEdit>(controls, "AlbumEdit");
    LockAlbum = Find<QCheckBox>(controls, "LockAlbum");
    YearEdit = Find<QLineEdit>(controls, "YearEdit");
    LockYear = Find<QCheckBox>(controls, "LockYear");
    cbGenre = Find<QComboBox>(controls, "cbGenre");
    LockGenre = Find<QCheckBox>(controls, "LockGenre");
    CommentEdit = Find<QLineEdit>(controls, "CommentEdit");
    LockComment = Find<QCheckBox>(controls, "LockComment");
    SizeEdit = Find<QLineEdit>(controls, "SizeEdit");
    BitEdit = Find<QLineEdit>(controls, "BitEdit");
    RateEdit = Find<QLineEdit>(controls, "RateEdit");
    DurationEdit = Find<QLineEdit>(controls, "DurationEdit");
    WriteID = Find<QPushButton>(controls, "WriteID");
    Bevel6 = Find<QFrame>(controls, "Bevel6");
    Label5 = Find<QLabel>(controls, "Label5");
    RadioGroup1 = Find<QGroupBox>(controls, "RadioGroup1");
    TitleRb = Find<QRadioButton>(controls, "TitleRb");
    TitArtRb = Find<QRadioButton>(controls, "TitArtRb");
    Label8 = Find<QLabel>(controls, "Label8");
    Separator = Find<QLineEdit>(controls, "Separator");
    Bevel7 = Find<QFrame>(controls, "Bevel7");
    Label9 = Find<QLabel>(controls, "Label9");
    ckDrive = Find<QCheckBox>(controls, "ckDrive");
    Bevel1 = Find<QFrame>(controls, "Bevel1");
    Label3 = Find<QLabel>(controls, "Label3");
    LEDMeter1 = Find<TLEDMeter>(controls, "LEDMeter1");
    LEDMeter2 = Find<TLEDMeter>(controls, "LEDMeter2");
    Label4 = Find<QLabel>(controls, "Label4");
    ckOn = Find<QCheckBox>(controls, "ckOn");
    CheckBox1 = Find<QCheckBox>(controls, "CheckBox1");
    RxSpeedButton2 = Find<widgets::TFlatButton>(controls, "RxSpeedButton2");
    RxSpeedButton8 = Find<widgets::TFlatButton>(controls, "RxSpeedButton8");
    RxSpeedButton9 = Find<widgets::TFlatButton>(controls, "RxSpeedButton9");
    RxSpeedButton10 = Find<widgets::TFlatButton>(controls, "RxSpeedButton10");
    RxSpeedButton11 = Find<widgets::TFlatButton>(controls, "RxSpeedButton11");
    RxSpeedButton1 = Find<widgets::TFlatButton>(controls, "RxSpeedButton1");
    RxSpeedButton5 = Find<widgets::TFlatButton>(controls, "RxSpeedButton5");
    RxSpeedButton6 = Find<widgets::TFlatButton>(controls, "RxSpeedButton6");
    SecretPanel1 = Find<TSecretPanel>(controls, "SecretPanel1");
    Bevel2 = Find<QFrame>(controls, "Bevel2");
    Label1 = Find<QLabel>(controls, "Label1");
    qxURLLabel1 = Find<TqxURLLabel>(controls, "qxURLLabel1");
    Bevel3 = Find<QFrame>(controls, "Bevel3");
    Image1 = Find<QLabel>(controls, "Image1");

    // Stored settings of the About page's controls.
    SecretPanel1->setColor(Qt::black);
    SecretPanel1->setTextColor(QColor(90, 164, 245));
    SecretPanel1->setAlignment(Qt::AlignHCenter);
    SecretPanel1->setLines(maker::CreditLines());
    SecretPanel1->setGlyph(LogoPicture());
    SecretPanel1->setInterval(30);
    SecretPanel1->setCycled(true);
    SecretPanel1->setActive(true);
    SecretPanel1->setCursor(Qt::PointingHandCursor);
    Label1->setText(QString::fromUtf8(maker::Domain) + QStringLiteral(" webpage:"));
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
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
    Image1->resize(Image1->pixmap().size().isEmpty() ? Image1->size() : Image1->pixmap().size());
    Image1->setCursor(Qt::PointingHandCursor);
}
