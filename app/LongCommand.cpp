/*
 * Runs one command at a time over a shared busy state and keeps its progress text, Cancel button
 * and Esc key in step with it. A TRun calls Begin() when the state is free and End() when it is
 * destroyed; between them the command calls Step() per file, which repaints, pumps messages and
 * reports a cancel. Begin() resets what the last run left, and End() restores the box unless
 * Finish() was called. Calls that came in through WhenIdle() meanwhile are drained by RunQueued()
 * after the state is released.
 */
#include "app/LongCommand.h"

#include "platform/Dialogs.h"
#include "platform/Locale.h"
#include "platform/Pump.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace {

// The progress box is repainted at most this often: a box whose text
// changes costs a repaint, and files go by far faster than eyes follow.
constexpr std::chrono::milliseconds kShowEvery{50};

} // namespace

TLongCommand::~TLongCommand() = default;

void TLongCommand::setCancelButton(QAbstractButton* button)
{
    FCancelButton = button;
    FCancelButton->hide();
    QObject::connect(FCancelButton, &QAbstractButton::clicked, FCancelButton, [this] { Cancel(); });
}

void TLongCommand::setWindow(QWidget* window)
{
    FEscape = new QAction(window);
    FEscape->setObjectName(QStringLiteral("CancelKey"));
    FEscape->setShortcut(QKeySequence(Qt::Key_Escape));
    FEscape->setShortcutContext(Qt::WindowShortcut);
    FEscape->setEnabled(false);
    window->addAction(FEscape);
    QObject::connect(FEscape, &QAction::triggered, window, [this] { Cancel(); });
}

void TLongCommand::Cancel()
{
    // FWork is set only by Begin(), so a busy state held by someone else is not cancelled from
    // here. The FCancelled test makes the callback run once per command.
    if (!FWork || FCancelled)
        return;
    FCancelled = true;
    if (FOnCancel)
        FOnCancel();
}

void TLongCommand::WhenIdle(std::function<void()> call)
{
    if (!Running() && FQueue.empty()) {
        call();
        return;
    }
    FQueue.push_back(std::move(call));
}

QString TLongCommand::Count(std::int64_t n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    const QChar separator = QLatin1Char(platform::ThousandSeparator());
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 at 4, then 1,234,567 at 1.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString TLongCommand::StoppedText(std::int64_t done, std::int64_t total)
{
    if (total < 0)
        return QStringLiteral("Stopped after %1 files").arg(Count(done));
    return QStringLiteral("Stopped after %1 of %2 files").arg(Count(done), Count(total));
}

void TLongCommand::Show(const QString& text)
{
    if (FProgressBox)
        FProgressBox->setText(text);
    FShown = std::chrono::steady_clock::now();
}

void TLongCommand::Finish(const QString& text)
{
    if (FProgressBox)
        FProgressBox->setText(text);
    FFinished = true;
}

void TLongCommand::Commit()
{
    if (FCancelButton)
        FCancelButton->hide();
    if (FEscape)
        FEscape->setEnabled(false);
}

bool TLongCommand::Step(std::int64_t done, std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    if (done == 0 || now - FShown >= kShowEvery)
        Show(QStringLiteral("%1 %2 of %3 files").arg(FVerb, Count(done), Count(total)));
    // The pump can deliver the click or key that calls Cancel(), so the return below already sees
    // it in this same step. FPumped is taken after the pump, which keeps the time spent in
    // handlers out of the interval.
    if (done == 0 || now - FPumped >= FPumpEvery) {
        platform::PumpMessages();
        FPumped = std::chrono::steady_clock::now();
    }
    return !FCancelled;
}

void TLongCommand::Begin(QString verb, std::function<void()> onCancel)
{
    FWork.emplace(*FBusy);
    FCancelled = false;
    FVerb = std::move(verb);
    FOnCancel = std::move(onCancel);
    FFinished = false;
    FBefore = FProgressBox ? FProgressBox->text() : QString();
    if (FCancelButton) {
        FCancelButton->show();
        FCancelButton->raise();
    }
    if (FEscape)
        FEscape->setEnabled(true);
    if (OnBusyChange)
        OnBusyChange();
}

void TLongCommand::End()
{
    if (FProgressBox && !FFinished)
        FProgressBox->setText(FBefore);
    if (FCancelButton)
        FCancelButton->hide();
    if (FEscape)
        FEscape->setEnabled(false);
    // Released before OnBusyChange and the queue, since both look at Running() and must find the
    // state free.
    FWork.reset();
    FOnCancel = nullptr;
    if (OnBusyChange)
        OnBusyChange();
    if (FQueue.empty())
        return;
    // The waiting calls run from the event loop, not inside the command that
    // has just ended (which may be leaving by an error).
    if (FCancelButton)
        QTimer::singleShot(0, FCancelButton, [this] { RunQueued(); });
    else
        RunQueued();
}

void TLongCommand::RunQueued()
{
    // One runner at a time; a call that starts a command of its own leaves
    // the rest waiting for that one.
    if (FRunningQueued)
        return;
    FRunningQueued = true;
    while (!Running() && !FQueue.empty()) {
        // Taken off the queue before it runs, so a call that throws or queues another is not run
        // twice. An error is shown and the loop goes on to the next call.
        std::function<void()> call = std::move(FQueue.front());
        FQueue.pop_front();
        try {
            call();
        } catch (const std::exception& error) {
            platform::ShowErrorBox(error.what());
        } catch (...) {
            platform::ShowErrorBox("Unknown error");
        }
    }
    FRunningQueued = false;
}

TLongCommand::TRun::TRun(TLongCommand& state, QString verb, std::function<void()> onCancel) : FState(state)
{
    // FStarted stays false here, so the destructor does not end the command that holds the state.
    if (state.Running())
        return;
    FStarted = true;
    state.Begin(std::move(verb), std::move(onCancel));
}

TLongCommand::TRun::~TRun()
{
    if (FStarted)
        FState.End();
}
