#pragma once

#include <cstddef>
#include <string>

#include "catalogue/ContainerReader.h"
#include "catalogue/ScanHost.h"
#include "catalogue/StreamCatalogue.h"

namespace catalogue {

// Open Folder: lists the streams of every regular file in the folder at path and in the folders
// below it (platform::FolderTree tells which, and in what order), each file read once with the
// same scan as Open File, so that its rows are exactly those that Open File on it gives, named
// after its path below the folder ("sub/music.big1.asf"). Does nothing at all while a scan fills
// the catalogue.
//
// Resets the catalogue to the folder and empties the list, walks the tree once (pumping), sums
// the files' sizes for the progress, then scans file after file: the status text names the file
// being read, the progress counts the bytes of the whole tree, the rows appear as they are found,
// and the pumps come as in the scan of one file and between files. A request to close the
// program, seen at a pump point, ends the command there, without the count. A file that cannot
// be looked at, opened or read to its end lists no row (the rows it had are taken back) and is
// skipped, as are folders that cannot be read and named pipes, devices and sockets (never
// opened); then the status text says how many were skipped and why (SkippedSummary), with the
// full list (SkippedList) as its hint, else it names the folder. At the end the count of all rows,
// "Founded *.asf: N", and the progress goes back to its minimum.
//
// Throws platform::FolderOpenError when the folder cannot be read, with nothing listed; a
// failure of the whole scan (memory, more rows than the list can count) leaves the list empty.
void OpenFolder(StreamCatalogue& catalogue, ScanHost& host, const std::string& path,
                std::size_t readBlockBytes = kReadBlockBytes);

}  // namespace catalogue
