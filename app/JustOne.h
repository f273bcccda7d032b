// TXJustOne: keeps a second copy of the program from running. Placed on the
// main window; its loaded step checks for a running copy of the same
// executable file name (platform/InstanceLock.h, one lock per user) and, when
// one runs, fires AlreadyExist and, with Terminate, asks the application to
// end as soon as its event loop runs.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {
class InstanceLock;
}

class TXJustOne : public QObject {
public:
    // Terminate starts True.
    explicit TXJustOne(QObject* owner = nullptr);
    // Gives the lock up when this copy holds it.
    ~TXJustOne() override;

    bool Terminate() const { return FTerminate; }
    void setTerminate(bool value) { FTerminate = value; }

    // Fired once, at load, when another copy runs (or the lock cannot be had).
    std::function<void(QObject* Sender)> AlreadyExist;

    // The loaded step: run once the owner's settings have all been set. Takes
    // the lock named after the executable's file name; when another copy holds
    // it, fires AlreadyExist and then, with Terminate, posts the application's
    // quit. A second call does nothing.
    void Loaded();

    // True when this copy took the lock and is the first copy.
    bool OwnsMutex() const { return FOwnsMutex; }

private:
    std::unique_ptr<platform::InstanceLock> FMutexHandle;
    bool FOwnsMutex = false;
    bool FTerminate = true;
    bool FLoaded = false;
};
