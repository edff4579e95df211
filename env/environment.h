// The environment module's start-up and exit procedure. Its start-up runs
// last among the module initialisations and prepares what the update run
// takes for granted; its exit procedure runs first at every end of the
// program, normal, fatal or on a signal, and puts the machine back.
#pragma once

#include <string>

#include "archive/entry_list.h"

namespace env {

// The action line of the fatal-error report in this program.
inline constexpr char kEnvironmentActionText[] = "Print Screen And Notify MORVEX";
// The title of PacketList's (unused) display.
inline constexpr char kPacketListTitle[] = " Messages ";

// Start-up, in this order: chains EnvironmentExit; makes *packet_list a
// display list titled " Messages " with sort order 0 (the settings are not
// read yet, so the packet's entries stay in the packet's own order); sets
// the fatal report's standard action text; saves the video mode; reads
// READER.INI when the program's own path says so (ReaderConfigInUse); takes
// the VORN variable as the configured directory when it names a directory;
// records the start directory; cleans up the text extension and printer
// name; forces the monochrome colours on a monochrome display; allocates
// the text memory block. *packet_list stays the caller's slot for the whole
// run; the exit procedure disposes of it and sets it to nullptr.
void InitEnvironment(archive::EntryList** packet_list) noexcept;

// The exit procedure: closes every window and every registered file, writes
// READER.INI when the own path says so, disposes of PacketList, releases the
// text block, restores the video mode and the normal cursor, and changes
// back to the start directory.
void EnvironmentExit() noexcept;

// The current directory at start-up ("" before InitEnvironment).
const std::string& StartDirectory() noexcept;

}  // namespace env
