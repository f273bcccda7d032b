// Guards itself with TXJustOne like the main window: a second copy closes
// its window and ends; the first runs until it is stopped. Reports on
// standard output, one line per fact.
#include "app/JustOne.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    TXJustOne guard(&window);
    int fired = 0;
    guard.AlreadyExist = [&](QObject* sender) {
        ++fired;
        std::printf("AlreadyExist sender=%d\n", sender == &guard);
        std::fflush(stdout);
        window.close();
    };
    guard.Loaded();
    std::printf("owns=%d\n", guard.OwnsMutex());
    std::fflush(stdout);
    if (guard.OwnsMutex())
        window.show();
    const int rc = app.exec();
    std::printf("ended fired=%d\n", fired);
    std::fflush(stdout);
    return rc;
}
