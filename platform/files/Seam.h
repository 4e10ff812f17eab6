#pragma once

namespace platform {

// A seam is an interface through which a service of the platform does its work (the dialogs,
// the desktop, the pause, the sound's clock and observer, the file faults). Normally none is
// installed and the service does its real work; a ScopedSeam puts one in its place for as long
// as it lives. There is one install point per kind of seam in the whole program.

// The seam of this kind in force: the one installed last by a ScopedSeam that still lives, or
// nullptr.
template <class Seam>
Seam*& InstalledSeam() {
    static Seam* installed = nullptr;
    return installed;
}

// Installs seam for the lifetime of this object and restores the previous one afterwards.
template <class Seam>
class ScopedSeam {
  public:
    explicit ScopedSeam(Seam& seam) : previous_(InstalledSeam<Seam>()) {
        InstalledSeam<Seam>() = &seam;
    }
    ~ScopedSeam() { InstalledSeam<Seam>() = previous_; }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

  private:
    Seam* previous_;
};

}  // namespace platform
