// TqxURLLabel: a label that stands for a web or mail address and opens it
// with the desktop's default handler when clicked. Whether a link can work
// here is decided anew when the label is made and whenever LinkType changes:
// a web link needs a default handler of text/html, a mail link one of
// x-scheme-handler/mailto (platform/MimeApps.h). The look-up runs a program
// (xdg-mime), so it is made when first needed: when the label is first
// shown, clicked, or asked LinkAvailable or IsActive. An active label shows
// LinkFont and the pointing hand; a passive one shows PassiveFont. A look
// decided after the label's font was set from outside (the window's scaling)
// keeps that font's scale.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

enum class TqxLabelType { Auto, Passive, Link };
enum class TqxLinkType { http, mailto };

// A font together with its colour, as a label shows it.
struct TqxFont {
    QFont Font;
    QColor Color;
};

// The cursor of an active label: the desktop theme's pointing hand.
inline constexpr int crLinkHand = 8888;
// A sample web host (no "@", "/" or scheme) and a sample mail address.
inline constexpr const char* WebPlaceholder = "www.example.com";
inline constexpr const char* MailPlaceholder = "someone@example.com";

// The open command of the default handler of files with `extension` (with
// its dot), such as  "/usr/bin/firefox" "%1"; "" when there is none.
// ".html" and ".htm" are text/html; other extensions go by the MIME
// database's file-name patterns.
std::string ShellOpenCommand(std::string_view extension);

class TqxURLLabel : public QLabel {
public:
    explicit TqxURLLabel(QWidget* parent = nullptr);
    ~TqxURLLabel() override;

    // Writing a font copies it; the shown font is not refreshed.
    const TqxFont& LinkFont() const { return FLinkFont; }
    void setLinkFont(const TqxFont& font) { FLinkFont = font; }
    const TqxFont& PassiveFont() const { return FPassiveFont; }
    void setPassiveFont(const TqxFont& font) { FPassiveFont = font; }

    // The shown text. Writing it sets CaptionSet: from then on URL, ShowPrefix
    // and LinkType no longer change it.
    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    bool CaptionSet() const { return FCaptionSet; }

    // The address, stored without "http://" or "mailto:". Writing a new value
    // may switch LinkType ("@" gives mailto, "/" then http), drops such a
    // prefix (any case) and updates the link text.
    const QString& URL() const { return FURL; }
    void setURL(const QString& url);
    // Switches the kind of link, checks for its handler again and swaps the
    // sample address for the other kind's; font and cursor stay.
    TqxLinkType LinkType() const { return FLinkType; }
    void setLinkType(TqxLinkType type);
    // Auto: active when LinkAvailable; Passive: never; Link: always.
    TqxLabelType LabelType() const { return FLabelType; }
    void setLabelType(TqxLabelType type);
    bool ShowPrefix() const { return FShowPrefix; }
    void setShowPrefix(bool show);
    bool URLAsHint() const { return FURLAsHint; }
    void setURLAsHint(bool value);
    // While AutoSize (the default), the label takes the size of its text
    // whenever its text or its font changes; its top left corner stays.
    bool AutoSize() const { return FAutoSize; }
    void setAutoSize(bool value);

    // The text last made from URL: the caption (unless CaptionSet) and hint.
    const QString& LinkText() const { return FLinkText; }
    // Looks the handler up when that has not been done for this LinkType.
    bool LinkAvailable();
    // Shown and behaving as a link.
    bool IsActive();

    std::function<void(QObject* Sender)> OnClick;
    std::function<void(QObject* Sender)> OnDblClick;
    using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;

    // A mouse click: fires OnClick, then, when active, opens "http://" or
    // "mailto:" + URL with xdg-open (whatever ShowPrefix says).
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AdjustBounds();
    void CheckLinkAvailable();
    // The look-up, when it is still to be made, and a look waiting for it.
    void ResolveLink();
    void UpdateLook();
    void UpdateCaption();
    void SetLinkText(const QString& text);
    void UpdateHint();
    void ShowFont(const TqxFont& font);

    TqxFont FLinkFont;
    TqxFont FPassiveFont;
    QString FURL;
    QString FLinkText;
    bool FShowPrefix = false;
    bool FCaptionSet = false;
    TqxLabelType FLabelType = TqxLabelType::Auto;
    TqxLinkType FLinkType = TqxLinkType::http;
    bool FLinkAvailable = false;
    bool FLinkChecked = false; // FLinkAvailable holds for the current LinkType
    bool FLookPending = false; // UpdateLook waits for the look-up
    QFont FShownFont;          // the font ShowFont set last
    bool FFontShown = false;
    bool FURLAsHint = false;
    bool FPressed = false;
    bool FAutoSize = true;
};
