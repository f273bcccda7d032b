/*
 * Turns errno values into fixed phrases for the user and builds the messages of the exception
 * types from their arguments. The errno constructor of EInOutError takes its text from
 * IoErrorText, so a raised error and a message composed from the same code read alike. The other
 * constructors here put names, reasons and positions into the text as given.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string IoErrorText(int errorCode)
{
    // Several codes share a text, so the text cannot be turned back into its code: EACCES, EROFS
    // and EISDIR all read "File access denied". Code that must tell them apart needs the number.
    switch (errorCode) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case ENAMETOOLONG: return "Path not found";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "File access denied";
    case EROFS: return "File access denied";
    case EBUSY:
    case ETXTBSY: return "Sharing violation";
    case ENOSPC:
    case EDQUOT: return "Disk full";
    case EISDIR: return "File access denied";
    case EIO: return "Read or write error";
    default: {
        // The system's own text for the rest (ELOOP, EXDEV, ...).
        const char* text = ::strerrordesc_np(errorCode);
        // The lookup gives null for a number the C library does not know, so 9999 becomes "I/O
        // error 9999".
        return text ? text : "I/O error " + std::to_string(errorCode);
    }
    }
}

EInOutError::EInOutError(int errorCode) : Exception(IoErrorText(errorCode)), ErrorCode(errorCode) {}

EFOpenError::EFOpenError(std::string_view fileName)
    : Exception("Cannot open file " + std::string(fileName)) {}

EFCreateError::EFCreateError(std::string_view fileName)
    : Exception("Cannot create file " + std::string(fileName)) {}

EFOpenError::EFOpenError(std::string_view fileName, std::string_view reason)
    : Exception("Cannot open file " + std::string(fileName) + ": " + std::string(reason)) {}

EFCreateError::EFCreateError(std::string_view fileName, std::string_view reason)
    : Exception("Cannot create file " + std::string(fileName) + ": " + std::string(reason)) {}

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

EMaskError::EMaskError(std::string_view mask, int position)
    : Exception("'" + std::string(mask) + "' is an invalid mask at (" + std::to_string(position) + ")") {}

} // namespace platform
