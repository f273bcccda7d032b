/*
 * Shows an address as a label and hands it to the desktop when clicked. An address set through
 * setURL is stripped of its prefix, then UpdateCaption and SetLinkText carry it to the caption and
 * the hint. The look takes a separate path: UpdateLook picks font and cursor, but in Auto mode it
 * puts the choice off until ResolveLink has asked for the handler. FLinkChecked and FLookPending
 * tie the two together, the first telling whether the answer is known and the second whether a
 * look waits for it.
 */
#include "widgets/qxURLLabel.h"

#include "platform/MimeApps.h"
#include "platform/Process.h"

#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace {

struct ExtensionType {
    const char* Extension;
    const char* MimeType;
};
// The web page extensions, whatever the MIME database's patterns say.
static const ExtensionType kWebExtensions[] = {
    {".html", "text/html"},
    {".htm", "text/html"},
};

std::string MimeTypeOfExtension(std::string_view extension)
{
    const QString ext = QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())).toLower();
    for (const auto& e : kWebExtensions)
        if (ext == QLatin1String(e.Extension))
            return e.MimeType;
    // Without a dot, with a dot alone or with a slash it is no extension; a slash would turn the
    // name built below into a path.
    if (!ext.startsWith('.') || ext.size() < 2 || ext.contains('/'))
        return {};
    // The database matches whole file names, so ".txt" is asked as "file.txt"; the first type
    // found is taken.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file") + ext);
    return types.isEmpty() ? std::string() : types.first().name().toStdString();
}

} // namespace

std::string ShellOpenCommand(std::string_view extension)
{
    const std::string mimeType = MimeTypeOfExtension(extension);
    if (mimeType.empty())
        return {};
    return platform::OpenCommandFor(mimeType);
}

TqxURLLabel::TqxURLLabel(QWidget* parent) : QLabel(parent)
{
    // crLinkHand is the theme's pointing hand: nothing to load.
    CheckLinkAvailable();
    // Both fonts must be filled in before UpdateLook, which shows one of them.
    FLinkFont = {font(), QColor(0, 0, 255)};
    FLinkFont.Font.setUnderline(true);
    FPassiveFont = {font(), palette().color(QPalette::WindowText)};
    setURL(QString::fromLatin1(WebPlaceholder));
    UpdateLook();
    // "&" shows as it is, and no text is taken for markup.
    setTextFormat(Qt::PlainText);
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would miss
    // the rest.
    setMouseTracking(true);
    FURLAsHint = true;
}

TqxURLLabel::~TqxURLLabel() = default;

bool TqxURLLabel::LinkAvailable()
{
    ResolveLink();
    return FLinkAvailable;
}

// Link and Passive answer at once; only Auto may set off the look-up.
bool TqxURLLabel::IsActive()
{
    if (FLabelType == TqxLabelType::Link)
        return true;
    return FLabelType == TqxLabelType::Auto && LinkAvailable();
}

void TqxURLLabel::setCaption(const QString& caption)
{
    FCaptionSet = true;
    setText(caption);
    AdjustBounds();
}

void TqxURLLabel::setAutoSize(bool value)
{
    FAutoSize = value;
    AdjustBounds();
}

void TqxURLLabel::AdjustBounds()
{
    if (FAutoSize)
        resize(sizeHint());
}

// The setFont in ShowFont also arrives here, so a change of look resizes the label too.
void TqxURLLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TqxURLLabel::showEvent(QShowEvent* event)
{
    // Before the first paint: the look is the one the handler gives.
    if (FLookPending)
        ResolveLink();
    QLabel::showEvent(event);
}

void TqxURLLabel::setURL(const QString& url)
{
    if (url == FURL)
        return;
    // The slash is tested last and so wins: an address with both "@" and "/" becomes http. With
    // neither, the link type stays.
    if (url.contains('@'))
        FLinkType = TqxLinkType::mailto;
    if (url.contains('/'))
        FLinkType = TqxLinkType::http;
    const QString head = url.left(7).toLower();
    FURL = (head == QLatin1String("mailto:") || head == QLatin1String("http://")) ? url.mid(7) : url;
    UpdateCaption();
}

void TqxURLLabel::setLinkType(TqxLinkType type)
{
    if (type == FLinkType)
        return;
    // A look still waiting is the one of the type it was asked for.
    if (FLookPending)
        ResolveLink();
    FLinkType = type;
    CheckLinkAvailable();
    // Only an untouched sample is swapped; an address set by the program is kept.
    if (type == TqxLinkType::http && FURL == QLatin1String(MailPlaceholder))
        FURL = QString::fromLatin1(WebPlaceholder);
    else if (type == TqxLinkType::mailto && FURL == QLatin1String(WebPlaceholder))
        FURL = QString::fromLatin1(MailPlaceholder);
    // Needed even when FURL stayed the same, since the shown prefix depends on the link type.
    UpdateCaption();
}

void TqxURLLabel::setLabelType(TqxLabelType type)
{
    if (type == FLabelType)
        return;
    FLabelType = type;
    UpdateLook();
}

void TqxURLLabel::setShowPrefix(bool show)
{
    FShowPrefix = show;
    UpdateCaption();
}

void TqxURLLabel::setURLAsHint(bool value)
{
    if (value == FURLAsHint)
        return;
    FURLAsHint = value;
    UpdateHint();
}

// Only forgets the old answer; the look-up itself waits for ResolveLink.
void TqxURLLabel::CheckLinkAvailable()
{
    FLinkChecked = false;
}

void TqxURLLabel::ResolveLink()
{
    if (!FLinkChecked) {
        // A web link needs a handler for both extensions; if ".html" has none, ".htm" is not
        // asked.
        if (FLinkType == TqxLinkType::http)
            FLinkAvailable = !ShellOpenCommand(".html").empty() && !ShellOpenCommand(".htm").empty();
        else
            FLinkAvailable = !platform::OpenCommandFor("x-scheme-handler/mailto").empty();
        FLinkChecked = true;
    }
    // Both flags are settled before UpdateLook runs. It comes back here through IsActive and
    // LinkAvailable, and then finds nothing left to do; with FLinkChecked still false it would put
    // the look off again.
    if (FLookPending) {
        FLookPending = false;
        UpdateLook();
    }
}

void TqxURLLabel::ShowFont(const TqxFont& font)
{
    QFont shown = font.Font;
    // A font set from outside since the last look (the window scales every
    // font at its first showing) keeps its scale.
    if (FFontShown) {
        // If the last look had 12 pixels and the label now has 18, a 14 pixel font becomes 14 * 18
        // / 12 = 21. A font sized in points reports a pixel size of -1 and the reverse, so the
        // tests pick the unit and also keep the divisor above zero.
        const QFont now = this->font();
        if (now.pixelSize() > 0 && FShownFont.pixelSize() > 0 && shown.pixelSize() > 0
            && now.pixelSize() != FShownFont.pixelSize())
            shown.setPixelSize(std::max(1, shown.pixelSize() * now.pixelSize() / FShownFont.pixelSize()));
        else if (now.pointSizeF() > 0 && FShownFont.pointSizeF() > 0 && shown.pointSizeF() > 0
                 && now.pointSizeF() != FShownFont.pointSizeF())
            shown.setPointSizeF(shown.pointSizeF() * now.pointSizeF() / FShownFont.pointSizeF());
    }
    setFont(shown);
    FShownFont = shown;
    FFontShown = true;
    QPalette p = palette();
    // An invalid colour leaves the text colour as it is.
    if (font.Color.isValid())
        p.setColor(QPalette::WindowText, font.Color);
    setPalette(p);
}

void TqxURLLabel::UpdateLook()
{
    if (FLabelType == TqxLabelType::Auto && !FLinkChecked) {
        // Decided at the look-up; meanwhile the passive look.
        FLookPending = true;
        ShowFont(FPassiveFont);
        unsetCursor();
        return;
    }
    // Starts no look-up: Auto gets this far only once the answer is known.
    if (IsActive()) {
        ShowFont(FLinkFont);
        setCursor(Qt::PointingHandCursor);
    } else {
        ShowFont(FPassiveFont);
        unsetCursor();
    }
}

void TqxURLLabel::UpdateCaption()
{
    QString text = FURL;
    if (FShowPrefix)
        text.prepend(FLinkType == TqxLinkType::http ? QLatin1String("http://") : QLatin1String("mailto:"));
    SetLinkText(text);
}

void TqxURLLabel::SetLinkText(const QString& text)
{
    if (!FCaptionSet) {
        setText(text);
        AdjustBounds();
    }
    // Kept up to date even under a caption of its own, so the hint still follows the address.
    FLinkText = text;
    UpdateHint();
}

void TqxURLLabel::UpdateHint()
{
    setToolTip(FURLAsHint ? FLinkText : QString());
}

void TqxURLLabel::Click()
{
    // Runs before the link is judged, so a handler that changes the address or LabelType affects
    // what opens. It must not delete the label, whose fields are read afterwards.
    if (OnClick)
        OnClick(this);
    if (!IsActive())
        return;
    const QString target = (FLinkType == TqxLinkType::http ? QLatin1String("http://") : QLatin1String("mailto:")) + FURL;
    platform::ShellOpen(target.toStdString());
}

void TqxURLLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TqxURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked out before FPressed is cleared. A press dragged off the label and released outside is
    // no click.
    const bool click = event->button() == Qt::LeftButton && FPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FPressed = false;
    if (click)
        Click();
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
}

// FPressed is left false here, so the release that follows does not call Click a second time.
void TqxURLLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no click of its own.
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TqxURLLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(this, event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
    QLabel::mouseMoveEvent(event);
}
