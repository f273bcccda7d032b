#include "app/FormAutoSize.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace {

std::function<TScreenMetrics()>& MetricsHook()
{
    static std::function<TScreenMetrics()> hook;
    return hook;
}

// The stored values are 32-bit signed integers: products wrap as they would
// there, divisions truncate, and a zero divisor is the platform's division error.
int32_t MulDivTrunc(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        throw platform::EDivByZero();
    const auto product = static_cast<int32_t>(static_cast<int64_t>(a) * b);
    return static_cast<int32_t>(static_cast<int64_t>(product) / c);
}

// a * b / c rounded to the nearest whole number, halves away from zero.
int MulDivRound(int a, int b, int c)
{
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t q = p >= 0 ? (2 * p + c) / (2 * static_cast<int64_t>(c))
                             : -((-2 * p + c) / (2 * static_cast<int64_t>(c)));
    return static_cast<int>(q);
}

QMenuBar* MenuBarOf(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
            return bar;
    return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

// Height of the menu bar inside the window: it is part of the outer size,
// not of the client area.
int MenuHeight(QWidget* window)
{
    QMenuBar* bar = MenuBarOf(window);
    if (!bar || bar->isHidden() || bar->isNativeMenuBar())
        return 0;
    return bar->testAttribute(Qt::WA_Resized) ? bar->height() : bar->sizeHint().height();
}

int ClientHeightOf(QWidget* w) { return w->height() - MenuHeight(w); }
int ClientWidthOf(QWidget* w) { return w->width(); }
int OuterHeightOf(QWidget* w) { return w->frameGeometry().height(); }
int OuterWidthOf(QWidget* w) { return w->frameGeometry().width(); }

void SetOuterHeight(QWidget* w, int outer)
{
    const int frame = w->frameGeometry().height() - w->height();
    w->resize(w->width(), outer - frame);
}

void SetOuterWidth(QWidget* w, int outer)
{
    const int frame = w->frameGeometry().width() - w->width();
    w->resize(outer - frame, w->height());
}

QFont ScaledFont(QFont font, int m, int d)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, MulDivRound(font.pixelSize(), m, d)));
    else if (font.pointSize() > 0)
        font.setPointSize(std::max(1, MulDivRound(font.pointSize(), m, d)));
    return font;
}

bool SetsOwnFontSize(const QWidget* w)
{
    return w->testAttribute(Qt::WA_SetFont) && (w->font().resolveMask() & QFont::SizeResolved);
}

// A control whose place a layout gives (a main window's client area): the
// layout sizes it with the window.
bool PlacedByLayout(QWidget* parent, QWidget* child)
{
    if (auto* main = qobject_cast<QMainWindow*>(parent); main && main->centralWidget() == child)
        return true;
    return parent->layout() && parent->layout()->indexOf(child) >= 0;
}

void ScaleChildren(QWidget* parent, int m, int d)
{
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || qobject_cast<QMenuBar*>(child))
            continue;
        if (!PlacedByLayout(parent, child)) {
            const QRect g = child->geometry();
            child->setGeometry(MulDivRound(g.x(), m, d), MulDivRound(g.y(), m, d), MulDivRound(g.width(), m, d),
                               MulDivRound(g.height(), m, d));
        }
        if (SetsOwnFontSize(child))
            child->setFont(ScaledFont(child->font(), m, d));
        ScaleChildren(child, m, d);
    }
}

// Text does not grow exactly in proportion with its font: a caption that fit
// its box at one scale can overrun it by a few pixels at another. Such a
// control is widened to its text, keeping its right edge when its text is
// right-aligned and its centre when centred.
void WidenClippedCaptions(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->parentWidget() || PlacedByLayout(w->parentWidget(), w))
            continue;
        Qt::Alignment align = Qt::AlignLeft;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            align = label->alignment();
        } else if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w)) {
            continue;
        }
        const int missing = w->sizeHint().width() - w->width();
        if (missing <= 0)
            continue;
        int x = w->x();
        if (align & Qt::AlignRight)
            x -= missing;
        else if (align & Qt::AlignHCenter)
            x -= missing / 2;
        w->setGeometry(x, w->y(), w->width() + missing, w->height());
    }
}

} // namespace

TScreenMetrics ScreenMetrics()
{
    if (auto& hook = MetricsHook())
        return hook();
    TScreenMetrics metrics;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        metrics.Width = screen->geometry().width();
        metrics.Height = screen->geometry().height();
        // While Qt scales for the screen's density, device-independent pixels
        // are at the reference density: the window is already adapted, and
        // correcting once more would scale it twice.
        metrics.PixelsPerInch = screen->devicePixelRatio() == 1.0 ? qRound(screen->logicalDotsPerInch()) : 96;
    }
    return metrics;
}

std::function<TScreenMetrics()> SetScreenMetricsHook(std::function<TScreenMetrics()> hook)
{
    auto previous = std::move(MetricsHook());
    MetricsHook() = std::move(hook);
    return previous;
}

void ScaleBy(QWidget* root, int multiplier, int divisor)
{
    if (!root || divisor == 0 || multiplier == divisor)
        return;
    // The menu bar keeps the font it has now; the rest follows the window's.
    if (QMenuBar* bar = MenuBarOf(root); bar && !bar->testAttribute(Qt::WA_SetFont)) {
        QFont pinned = bar->font();
        pinned.setResolveMask(QFont::AllPropertiesResolved);
        bar->setFont(pinned);
    }
    // A style sheet fixes the fonts of the controls it styles to the ones
    // they had when it was applied: lifted while the fonts change, then put
    // back, so those controls follow the new fonts too.
    std::vector<std::pair<QPointer<QWidget>, QString>> sheets;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!w->styleSheet().isEmpty() && !w->isWindow()) {
            sheets.emplace_back(w, w->styleSheet());
            w->setStyleSheet(QString());
        }
    ScaleChildren(root, multiplier, divisor);
    root->setFont(ScaledFont(root->font(), multiplier, divisor));
    for (auto& [w, sheet] : sheets)
        if (w)
            w->setStyleSheet(sheet);
    WidenClippedCaptions(root);
}

TFormAutoSize::TFormAutoSize(QObject* owner) : QObject(owner), FDesignTimeSize(std::make_unique<TDesignTimeSize>()) {}

TFormAutoSize::~TFormAutoSize() = default;

void TFormAutoSize::setClientAutoSize(bool value)
{
    if (value == FClientAutoSize)
        return;
    FClientAutoSize = value;
    if (value)
        FAllowAutoSize = false;
}

void TFormAutoSize::setAllowAutoSize(bool value)
{
    if (value == FAllowAutoSize)
        return;
    FAllowAutoSize = value;
    if (value)
        FClientAutoSize = false;
}

QWidget* TFormAutoSize::OwnerWindow() const
{
    auto* w = qobject_cast<QWidget*>(parent());
    return w && w->isWindow() ? w : nullptr;
}

void TFormAutoSize::Loaded()
{
    const bool wasLoading = FLoading;
    FLoading = false;
    if (FActive && wasLoading)
        if (QWidget* owner = OwnerWindow())
            owner->installEventFilter(this);
}

bool TFormAutoSize::eventFilter(QObject* watched, QEvent* event)
{
    // A showing, not the window system's own show of a restored window.
    if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous())
        AutoSizeOnShow(watched);
    return false;
}

void TFormAutoSize::AutoSizeOnShow(QObject* Sender)
{
    if (FActive) {
        try {
            if (FClientAutoSize)
                RestoreClientHeight();
            if (FAllowAutoSize)
                ScaleToScreen();
            FActive = false;
        } catch (const std::exception& e) {
            platform::ShowErrorBox(e.what());
        }
    }
    if (SavedOnShow)
        SavedOnShow(Sender);
}

void TFormAutoSize::RestoreClientHeight()
{
    QWidget* owner = OwnerWindow();
    if (!owner)
        return;
    const int client = ClientHeightOf(owner);
    if (client != FDesignTimeSize->ClientHeight)
        owner->resize(owner->width(), owner->height() - client + FDesignTimeSize->ClientHeight);
}

void TFormAutoSize::ScaleToScreen()
{
    QWidget* owner = OwnerWindow();
    if (!owner)
        return;
    const TScreenMetrics screen = ScreenMetrics();
    const TDesignTimeSize& design = *FDesignTimeSize;
    const QVariant scaled = owner->property("Scaled");
    if ((screen.Width != design.Width || screen.Height != design.Height) && (!scaled.isValid() || scaled.toBool())) {
        const int clientH = ClientHeightOf(owner);
        const int newClientH = MulDivTrunc(clientH, screen.Height, design.Height);
        SetOuterHeight(owner, newClientH + OuterHeightOf(owner) - clientH);
        const int clientW = ClientWidthOf(owner);
        const int newClientW = MulDivTrunc(clientW, screen.Width, design.Width);
        SetOuterWidth(owner, newClientW + OuterWidthOf(owner) - clientW);
        ScaleBy(owner, screen.Width, design.Width);
    }
    if (FCheckPixelsPerInch && screen.PixelsPerInch != design.PixelsPerInch) {
        SetOuterHeight(owner, MulDivTrunc(screen.PixelsPerInch, OuterHeightOf(owner), design.PixelsPerInch));
        SetOuterWidth(owner, MulDivTrunc(screen.PixelsPerInch, OuterWidthOf(owner), design.PixelsPerInch));
    }
}
