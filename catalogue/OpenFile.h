#pragma once

// The container scan behind Open File, driven through a ScanHost (the main window, or anything
// else that shows rows, status, progress and a message, and pumps its events):
//
//   catalogue::StreamCatalogue catalogue;
//   catalogue::OpenContainer(catalogue, host, "/games/music.big");  // or OpenFile: asks first
//   for (std::int32_t i = 0; i < catalogue.StreamCount(); ++i) {
//       Copy(catalogue.ContainerPath(), catalogue.StreamStarts()[i], catalogue.StreamEnds()[i]);
//   }

#include <cstddef>
#include <string>

#include "catalogue/ContainerReader.h"
#include "catalogue/ScanHost.h"
#include "catalogue/StreamCatalogue.h"

namespace catalogue {

// The Open File command: lets the user choose a file through the host's dialog, resets the
// catalogue and the list, and scans the file. Cancelling the dialog changes nothing; a path
// that names nothing or a directory ends the command silently after the reset. Does nothing at
// all while a scan fills the catalogue (called again from one of the scan's pumps).
// Failures (see ScanContainer) propagate as platform::Error.
// The file is read in blocks of readBlockBytes (see ContainerReader).
void OpenFile(StreamCatalogue& catalogue, ScanHost& host,
              std::size_t readBlockBytes = kReadBlockBytes);

// Open File without its dialog, for a path given to the program on its command line (and so
// by a file manager's "Open With"): the same reset of the catalogue and the list, and the same
// scan. A path that names no regular file, which nobody picked from a listing, is reported as
// platform::Error after the reset instead of being passed over: FileOpenError when there is
// nothing or a directory, the scan's refusal (see ContainerReader) for a pipe, a device or the
// like. Does nothing at all while a scan fills the catalogue.
void OpenContainer(StreamCatalogue& catalogue, ScanHost& host, const std::string& path);

// Reads the container named by catalogue.ContainerPath() once, block by block, and lists every
// stream in it as it goes (one row and one catalogue entry each), pumping the host's events
// meanwhile; then shows the count and puts the progress back to its minimum. Expects the caller
// to have reset the catalogue to the container and emptied the list. A container of any size
// can be scanned, in memory that does not grow with it (the catalogue aside).
// Throws platform::Error: FileOpenError; a refusal of anything but a regular file, before it is
// read (see ContainerReader); StreamReadError when a read fails or the file becomes shorter
// while it is read. A failure leaves the list empty and both counts 0, whatever was listed
// before it. Does nothing while another scan fills the catalogue. The file is read in blocks of
// readBlockBytes (see ContainerReader).
void ScanContainer(StreamCatalogue& catalogue, ScanHost& host,
                   std::size_t readBlockBytes = kReadBlockBytes);

}  // namespace catalogue
