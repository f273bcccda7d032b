// The real main window with a recording player link, a fake peak source and
// scripted dialogs, for the window tests.
#pragma once

#include "app/Unit1.h"
#include "Form1Parts.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

// The screen the window was designed on (800 x 600 at 96 pixels per inch),
// whatever the platform plugin reports, so the auto-size of the first showing
// keeps the layout as designed; or another screen, to see it scaled.
// Installed for the harness's lifetime.
struct DesignScreen {
    explicit DesignScreen(TScreenMetrics metrics = {800, 600, 96})
        : Previous(SetScreenMetricsHook([metrics] { return metrics; }))
    {
    }
    ~DesignScreen() { SetScreenMetricsHook(std::move(Previous)); }
    std::function<TScreenMetrics()> Previous;
};

struct WindowHarness {
    DesignScreen Screen;
    testsupport::ScriptedDialogs Dialogs;
    TRecordingLink* Link = nullptr;
    vumeter::FakePeakSource* Peaks = nullptr;
    std::unique_ptr<TForm1> Form;
    // The window's controls and entry points (w->TitleEdit, w->ListBox1Click).
    std::unique_ptr<TForm1Parts> Parts;

    // A window that keeps its settings in `settings` (none by default), and
    // was started with `launch` (no paths, no hand-over by default).
    explicit WindowHarness(std::unique_ptr<TSettingsFile> settings) : WindowHarness({800, 600, 96}, std::move(settings)) {}
    explicit WindowHarness(TLaunch launch) : WindowHarness({800, 600, 96}, nullptr, std::move(launch)) {}
    explicit WindowHarness(TScreenMetrics screen = {800, 600, 96}, std::unique_ptr<TSettingsFile> settings = nullptr,
                           TLaunch launch = {})
        : Screen(screen)
    {
        auto link = std::make_unique<TRecordingLink>();
        Link = link.get();
        auto peaks = std::make_unique<vumeter::FakePeakSource>();
        Peaks = peaks.get();
        Form = std::make_unique<TForm1>(std::move(link), std::move(peaks), std::move(settings), std::move(launch));
        Parts = std::make_unique<TForm1Parts>(*Form);
        Form->show();
        Form->activateWindow();
        (void)QTest::qWaitForWindowActive(Form.get(), 2000);
    }
    TForm1Parts* operator->() const { return Parts.get(); }

    // The centre of an entry of the file list, in its viewport.
    QPoint EntryPoint(int row) const
    {
        return Parts->ListBox1->visualRect(Parts->ListBox1->model()->index(row, 0)).center();
    }
    // Selects an entry as the user does, with a mouse click (Shift or Ctrl
    // held for an extended selection).
    void ClickEntry(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(Parts->ListBox1->viewport(), Qt::LeftButton, modifiers, EntryPoint(row));
    }
    std::vector<std::string> Entries() const { return Parts->ListBox1->Items(); }
    // Texts of the error boxes shown so far.
    std::vector<std::string> Errors() const { return Texts(platform::TMsgDlgType::mtError); }
    // Texts of the warning boxes shown so far.
    std::vector<std::string> Warnings() const { return Texts(platform::TMsgDlgType::mtWarning); }
    std::vector<std::string> Texts(platform::TMsgDlgType type) const
    {
        std::vector<std::string> texts;
        for (const auto& box : Dialogs.Boxes)
            if (box.Type == type)
                texts.push_back(box.Text);
        return texts;
    }
};

// What a box shows: its text, or, when it has none, its grey placeholder.
inline QString Shown(const QLineEdit* box)
{
    return box->text().isEmpty() ? box->placeholderText() : box->text();
}

// A box edited as the user does: its text replaced by typing, one key per
// character (any character); an empty text deletes what was there.
inline void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
