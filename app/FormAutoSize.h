// TFormAutoSize: adapts the window that owns it to a screen of another size
// or pixels-per-inch value than the one it was designed on, once, at its first
// showing. TDesignTimeSize holds the design-time values.
//
// All sizes are device-independent pixels: under Qt's own high-DPI scaling
// the screen reports its size and logical DPI in those units, so a scaled
// screen looks like the design screen and nothing is scaled twice.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

// The design-time screen size, client height and pixels per inch.
class TDesignTimeSize {
public:
    int Width = 0;
    int Height = 0;
    int ClientHeight = 0;
    int PixelsPerInch = 0;
};

// The primary screen as the window sees it: size in pixels and the logical
// pixels per inch. One seam for both, so tests can set them.
struct TScreenMetrics {
    int Width = 0;
    int Height = 0;
    int PixelsPerInch = 96;
};
TScreenMetrics ScreenMetrics();
// Replaces ScreenMetrics (tests); an empty function restores the real one.
// Returns the previous hook.
std::function<TScreenMetrics()> SetScreenMetricsHook(std::function<TScreenMetrics()> hook);

// Scales the contents of `root` by multiplier / divisor: the position and size
// of every control below it, the root's font and the font each control sets
// itself, rounded to the nearest whole number. The root's own geometry stays;
// a menu bar keeps its place and font; what a layout places (a main window's
// client area) keeps the place the layout gives it, its contents are scaled;
// separate windows are left alone.
void ScaleBy(QWidget* root, int multiplier, int divisor);

class TFormAutoSize : public QObject {
public:
    // The owner is normally the window to adapt. DesignTimeSize starts empty.
    explicit TFormAutoSize(QObject* owner = nullptr);
    ~TFormAutoSize() override;

    // A resize still pending; cleared by the first showing without error.
    bool Active() const { return FActive; }
    void setActive(bool value) { FActive = value; }

    TDesignTimeSize& DesignTimeSize() { return *FDesignTimeSize; }
    const TDesignTimeSize& DesignTimeSize() const { return *FDesignTimeSize; }

    // ClientAutoSize and AllowAutoSize exclude each other: setting one True
    // sets the other False.
    bool ClientAutoSize() const { return FClientAutoSize; }
    void setClientAutoSize(bool value);
    bool AllowAutoSize() const { return FAllowAutoSize; }
    void setAllowAutoSize(bool value);
    bool CheckPixelsPerInch() const { return FCheckPixelsPerInch; }
    void setCheckPixelsPerInch(bool value) { FCheckPixelsPerInch = value; }

    // The owner's own show handler, run after AutoSizeOnShow at each showing.
    std::function<void(QObject* Sender)> SavedOnShow;

    // The loaded step, run once the owner's settings have been set: with
    // Active and a window as owner, takes over the owner's show event, so
    // AutoSizeOnShow runs at every showing (before the window's own
    // showEvent). A second call does nothing.
    void Loaded();

    // At a showing: while Active, RestoreClientHeight (ClientAutoSize) and
    // ScaleToScreen (AllowAutoSize), then Active = False; an error goes to the
    // error box and leaves Active set, so the next showing tries again.
    // Then SavedOnShow.
    void AutoSizeOnShow(QObject* Sender);
    // Gives the owner back its designed client height.
    void RestoreClientHeight();
    // Scales the owner to the screen and corrects for pixels per inch. Raises
    // platform::EDivByZero for a design-time value of 0 that it divides by.
    void ScaleToScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* OwnerWindow() const;

    std::unique_ptr<TDesignTimeSize> FDesignTimeSize;
    bool FActive = false;
    bool FClientAutoSize = false;
    bool FAllowAutoSize = false;
    bool FCheckPixelsPerInch = false;
    bool FLoading = true;
};
