// An event filter that runs a function: OnEvent(watched, event) returns true
// when it has handled the event. Installed on the objects it watches; owned
// by the window.
#pragma once

#include <QObject>

#include <functional>

class TEventHook final : public QObject {
public:
    using THook = std::function<bool(QObject* watched, QEvent* event)>;
    TEventHook(QObject* owner, THook hook) : QObject(owner), FHook(std::move(hook)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return FHook(watched, event); }

private:
    THook FHook;
};
