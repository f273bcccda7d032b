// THandOver: how a second launch of the program hands its files to the copy
// that runs already, over the session D-Bus. The running copy serves
// Open(as paths, s startupId) on a bus name of its own, made of the maker's
// reversed domain, "Trackmill" and the executable's file name (the lock of
// the single-instance guard is per executable file name, so is the name);
// a later copy calls it and ends.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The interface of the Open method, and the object that serves it.
inline constexpr const char* HandOverInterface = "example.qwsoft.Trackmill";
inline constexpr const char* HandOverPath = "/example/qwsoft/Trackmill";

class THandOver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.qwsoft.Trackmill") // HandOverInterface
public:
    // For the program whose executable file name is `executableName`.
    explicit THandOver(std::string_view executableName, QObject* parent = nullptr);
    ~THandOver() override;

    // HandOverInterface + "." + the executable's file name, with every byte
    // other than a letter or a digit written as "_" and two hexadecimal
    // digits (a bus name allows no more), "_" first when it begins with a
    // digit; "" when the result is longer than a bus name may be.
    static std::string BusName(std::string_view executableName);
    const std::string& Name() const { return FName; }

    // The running copy: serves Open under Name() on the session bus. False
    // without a bus, or when the name is taken.
    bool Register();
    bool Registered() const { return FRegistered; }

    // Fired for each Open received, from the event loop, after the caller
    // has had its reply. Paths that are not absolute are left out.
    std::function<void(THandOver* Sender, const std::vector<std::string>& Paths, const std::string& StartupId)>
        OnOpen;

    // A later copy: calls Open on the copy that has registered Name(),
    // waiting at most `waitMs` for the name to appear (the running copy may
    // hold the lock and not have registered yet). True when it answered.
    // Paths that are not UTF-8 cannot travel as D-Bus strings: they are left
    // out, with a line on standard error.
    bool Send(const std::vector<std::string>& paths, const std::string& startupId, int waitMs = 2000) const;

public slots:
    // The D-Bus method (exported as a scriptable slot).
    Q_SCRIPTABLE void Open(const QStringList& paths, const QString& startupId);

private:
    std::string FName;
    bool FRegistered = false;
};
