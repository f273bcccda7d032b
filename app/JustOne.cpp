/*
 * Tries for the instance lock once and keeps the handle only when it is owned; otherwise it
 * notifies first and may then queue a quit.
 */
#include "app/JustOne.h"

#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QMetaObject>

TXJustOne::TXJustOne(QObject* owner) : QObject(owner) {}

// Defined here because unique_ptr needs the complete InstanceLock to delete it.
TXJustOne::~TXJustOne() = default;

void TXJustOne::Loaded()
{
    if (FLoaded)
        return;
    FLoaded = true;
    FOwnsMutex = false;
    FMutexHandle = std::make_unique<platform::InstanceLock>(platform::ExecutableFileName());
    if (FMutexHandle->Owned()) {
        FOwnsMutex = true;
        return;
    }
    // A lock we do not hold marks nothing; keep no descriptor for it.
    FMutexHandle.reset();
    if (AlreadyExist)
        AlreadyExist(this);
    if (FTerminate) {
        // Queued, since a quit before the event loop runs has no effect.
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
