/*
 * Builds the messages of the file, folder and stream errors. Each error tied to a path quotes that
 * path and then adds the system's reason for the error number, as trimmed by SystemReason; some
 * errors also keep the number or the path. The FolderCreateError that takes a number passes
 * through the constructor that takes a reason text, so both forms share one message layout.
 */
#include "platform/files/Errors.h"

#include <cstring>

namespace platform {

std::string SystemReason(int errnum) {
    std::string reason = std::strerror(errnum);
    // Drops every trailing blank and full stop, so a reason ending in ". " loses both; the empty
    // check ends the loop when the text is nothing but these.
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

FileOpenError::FileOpenError(const std::string& path, int errnum)
    : Error("Cannot open file \"" + path + "\". " + SystemReason(errnum)), errnum_(errnum) {}

FolderOpenError::FolderOpenError(const std::string& path, int errnum)
    : Error("Cannot open folder \"" + path + "\". " + SystemReason(errnum)) {}

FileCreateError::FileCreateError(const std::string& path, int errnum)
    : Error("Cannot create file \"" + path + "\". " + SystemReason(errnum)), errnum_(errnum) {}

// Turns the number into its reason text and hands off to the constructor below.
FolderCreateError::FolderCreateError(const std::string& path, int errnum)
    : FolderCreateError(path, SystemReason(errnum)) {}

FolderCreateError::FolderCreateError(const std::string& path, const std::string& reason)
    : Error("Cannot create folder \"" + path + "\". " + reason) {}

FolderWriteError::FolderWriteError(const std::string& path, int errnum)
    : Error("Cannot write into folder \"" + path + "\". " + SystemReason(errnum)),
      path_(path),
      errnum_(errnum) {}

StreamReadError::StreamReadError() : Error("Stream read error") {}

StreamWriteError::StreamWriteError(int errnum) : Error("Stream write error"), errnum_(errnum) {}

OutOfMemoryError::OutOfMemoryError() : Error("Out of memory while expanding memory stream") {}

PropertyOutOfRangeError::PropertyOutOfRangeError(const std::string& className)
    : Error(className + " property out of range") {}

}  // namespace platform
