/*
 * Each query looks up the installed seam through InstalledSeam on every call, with no caching
 * here, so a ScopedFileFaultSeam made or ended between two opens changes the answer for the next
 * one; without a seam, 0, -1 and false mean nothing is refused.
 */
#include "platform/files/FileFaultSeam.h"

namespace platform {

int OpenErrorFor(const std::string& path) {
    const FileFaultSeam* installed = InstalledSeam<const FileFaultSeam>();
    return installed != nullptr ? installed->OpenError(path) : 0;
}

std::int64_t ReadLimitFor(const std::string& path) {
    const FileFaultSeam* installed = InstalledSeam<const FileFaultSeam>();
    return installed != nullptr ? installed->ReadLimit(path) : -1;
}

std::int64_t WriteLimitFor(const std::string& path) {
    const FileFaultSeam* installed = InstalledSeam<const FileFaultSeam>();
    return installed != nullptr ? installed->WriteLimit(path) : -1;
}

bool RefusesNewFiles(const std::string& directory) {
    const FileFaultSeam* installed = InstalledSeam<const FileFaultSeam>();
    return installed != nullptr && installed->RefusesNewFiles(directory);
}

}  // namespace platform
