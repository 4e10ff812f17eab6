/*
 * Keeps one static FaultTable that holds a Fault for each path and answers the file fault seam's
 * queries from it. Each public setter fetches or creates the entry for its path, and the first
 * such entry installs the table as the seam. ClearAll uninstalls the seam and empties the map, so
 * a fault set afterwards installs it again.
 */
#include "tests/support/FileFaults.h"

#include <map>
#include <optional>

#include "platform/files/FileFaultSeam.h"

namespace testsupport::faults {
namespace {

struct Fault {
    // Zero and the two -1 limits mean no fault, the same answers given for a path that has no
    // entry.
    int openError = 0;
    std::int64_t readLimit = -1;
    std::int64_t writeLimit = -1;
    bool refusesNewFiles = false;
};

class FaultTable : public platform::FileFaultSeam {
  public:
    // The fault of path, made when there is none; the table is in force from then on.
    Fault& At(const std::string& path) {
        if (!installed_) {
            // Installed on first use, so the seam is in force only while the table may hold
            // faults.
            installed_.emplace(*this);
        }
        // operator[] creates a default Fault, so setting one kind of fault leaves the others off
        // for that path.
        return faults_[path];
    }

    void Clear() {
        // The seam is removed before the map is emptied.
        installed_.reset();
        faults_.clear();
    }

    int OpenError(const std::string& path) const override {
        const Fault* fault = Find(path);
        return fault != nullptr ? fault->openError : 0;
    }
    std::int64_t ReadLimit(const std::string& path) const override {
        const Fault* fault = Find(path);
        return fault != nullptr ? fault->readLimit : -1;
    }
    std::int64_t WriteLimit(const std::string& path) const override {
        const Fault* fault = Find(path);
        return fault != nullptr ? fault->writeLimit : -1;
    }
    bool RefusesNewFiles(const std::string& directory) const override {
        const Fault* fault = Find(directory);
        return fault != nullptr && fault->refusesNewFiles;
    }

  private:
    const Fault* Find(const std::string& path) const {
        // An exact string match with no normalising: "dir/f" and "./dir/f" are separate entries.
        const auto found = faults_.find(path);
        return found == faults_.end() ? nullptr : &found->second;
    }

    std::map<std::string, Fault> faults_;
    std::optional<platform::ScopedFileFaultSeam> installed_;
};

FaultTable& Table() {
    // A function-local static, made on first use and shared by every setter.
    static FaultTable table;
    return table;
}

}  // namespace

void FailOpen(const std::string& path, int errnum) {
    Table().At(path).openError = errnum;
}

void FailReadAfter(const std::string& path, std::int64_t bytes) {
    Table().At(path).readLimit = bytes;
}

void FailWriteAfter(const std::string& path, std::int64_t bytes) {
    Table().At(path).writeLimit = bytes;
}

void RefuseNewFilesIn(const std::string& directory) {
    Table().At(directory).refusesNewFiles = true;
}

void ClearAll() {
    Table().Clear();
}

}  // namespace testsupport::faults
