#include "platform/files/FileFaultSeam.h"

namespace platform {
namespace {

const FileFaultSeam* installed = nullptr;

}  // namespace

ScopedFileFaultSeam::ScopedFileFaultSeam(const FileFaultSeam& seam) : previous_(installed) {
    installed = &seam;
}

ScopedFileFaultSeam::~ScopedFileFaultSeam() {
    installed = previous_;
}

int OpenErrorFor(const std::string& path) {
    return installed != nullptr ? installed->OpenError(path) : 0;
}

std::int64_t ReadLimitFor(const std::string& path) {
    return installed != nullptr ? installed->ReadLimit(path) : -1;
}

std::int64_t WriteLimitFor(const std::string& path) {
    return installed != nullptr ? installed->WriteLimit(path) : -1;
}

bool RefusesNewFiles(const std::string& directory) {
    return installed != nullptr && installed->RefusesNewFiles(directory);
}

}  // namespace platform
