// The platform's error types. Every error the program raises derives from
// Exception; what() is the text the application's error box shows.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

// An input/output error of the platform: ErrorCode is the errno value,
// the text is the platform's I/O error text ("File not found", ...).
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    EInOutError(int errorCode, std::string message)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// "Cannot open file %s", or with a reason "Cannot open file %s: reason"
class EFOpenError : public Exception {
public:
    explicit EFOpenError(std::string_view fileName);
    EFOpenError(std::string_view fileName, std::string_view reason);
};

// "Cannot create file %s", or with a reason "Cannot create file %s: reason"
class EFCreateError : public Exception {
public:
    explicit EFCreateError(std::string_view fileName);
    EFCreateError(std::string_view fileName, std::string_view reason);
};

// "Stream read error"
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// "List index out of bounds (%d)"
class EListError : public Exception {
public:
    explicit EListError(long long index);
};

// "'%s' is an invalid mask at (%d)"
class EMaskError : public Exception {
public:
    EMaskError(std::string_view mask, int position);
};

// "Division by zero"
class EDivByZero : public Exception {
public:
    EDivByZero() : Exception("Division by zero") {}
};

// The platform's text for an I/O error code (errno), as its I/O errors read:
// "File not found", "Path not found", "File access denied", ..., otherwise
// the system's text for it ("I/O error N" when it has none). The one text
// for an error code: every message of the program that names one uses it.
std::string IoErrorText(int errorCode);

} // namespace platform
