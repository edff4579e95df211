// The update run's state: what the program body, the snippet installation
// and the obsolete removal share for the whole run, and the one display they
// all update, the elapsed time.
//
// Everything here lives in static storage from start-up to exit. The lists
// are owned by the run: TargetList is made with CreateTargetList and
// released with DisposeTargetList; PacketList is made at start-up and
// released by the environment module's exit procedure.
#pragma once

#include <string>

#include "archive/archive_format.h"
#include "archive/entry_list.h"
#include "support/timer.h"

namespace driver {

// Where the elapsed time stands on the progress window's entry line.
constexpr int kElapsedRow = 16;
constexpr int kElapsedColumn = 59;
inline constexpr char kElapsedLabel[] = "Time : ";

// The collection directory the run works in: filled by the locator, edited
// by the user.
std::string& CollectionDir() noexcept;

// The packet's directory (nullptr until it is made).
archive::EntryList*& PacketList() noexcept;

// The list a target archive's directory is read into (nullptr until
// CreateTargetList).
archive::EntryList*& TargetList() noexcept;

// Makes TargetList when it does not exist yet. False (Current().status
// kStatusOutOfMemory) when it cannot be allocated.
bool CreateTargetList() noexcept;
// Releases TargetList (closing the current archive) and sets it to nullptr.
void DisposeTargetList() noexcept;

// The packet entry being processed (nullptr when none). Not owned: it is a
// node of PacketList.
const archive::EntryNode*& CurrentNode() noexcept;

// The driver trailer buffer: the packet's own trailer at first, then the
// trailer of the archive an installation works on.
archive::ArchiveTrailer& DriverTrailer() noexcept;

// The timer the elapsed time is measured with, started when the work begins.
support::ElapsedTimer& RunTimer() noexcept;

// True for a run on the screen (the default), false in batch mode, where
// nothing is drawn.
bool ScreenRun() noexcept;
void SetScreenRun(bool on_screen) noexcept;

// Writes kElapsedLabel + ElapsedText(RunTimer()) at kElapsedRow,
// kElapsedColumn in ColourScheme slot 2 (over the end of the entry line).
// Does nothing in batch mode.
void ShowElapsed() noexcept;

}  // namespace driver
