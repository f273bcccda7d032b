// The Qt application object of a test program that has its own main (the
// GoogleTest ones): either the program's one object, made at first use and
// kept to the program's end, so widgets and timers a test leaves behind stay
// valid; or one a test suite makes and ends itself, when it must be gone
// before the services it talks to (a private X server, a bus) stop.
#pragma once

#include <QCoreApplication>

#include <errno.h> // program_invocation_name

class QApplication;

namespace testsupport {

// The command line an application object is given: the program's own name
// alone. Qt keeps both by reference, so they live as long as the program.
struct AppArguments {
    int Argc = 1;
    char* Argv[2] = {program_invocation_name, nullptr};
};

inline AppArguments& TheAppArguments()
{
    static AppArguments arguments;
    return arguments;
}

// A new application object of the class the test needs (QCoreApplication,
// QGuiApplication, QApplication); the caller deletes it.
template <class TApplication>
TApplication* NewApp()
{
    AppArguments& arguments = TheAppArguments();
    return new TApplication(arguments.Argc, arguments.Argv);
}

// The program's one application object, made at the first call.
template <class TApplication = QApplication>
TApplication& App()
{
    static TApplication* app = NewApp<TApplication>();
    return *app;
}

// A first base for fixtures whose members are widgets: the application
// object exists before they are made.
template <class TApplication = QApplication>
struct AppFirst {
    AppFirst() { App<TApplication>(); }
};

} // namespace testsupport
