// The screens of the update run: the background, the main window with the
// introduction, the status box, the path prompt, the path line and the
// progress window, at their fixed places and in the colour scheme's slots.
// The update run draws them; so does the developer's viewer vorn-screens.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace driver {

// Character 177 over the whole screen in attribute 7, the cursor hidden.
void DrawBackground();

// The main window over the whole screen, its title centred one row above the
// inner box, and the ten introduction lines from row 4, column 5.
void ShowIntroduction();

// The ".. Finding VORN path " status box, centred; the caller closes it.
void ShowFindingBox();

// The path prompt: *dir edited in place in the " Update VORN " dialog.
// Answers the key that ended the input.
ui::KeyCode AskPath(std::string* dir);

// "VORN Path : " and the path (marked), centred in 75 columns on row 22.
void WritePathLine(const std::string& full_path);

// The progress window on rows 15 to 19, columns 5 to 72, titled
// " Update VORN : " + packet_name + " ".
void OpenProgressWindow(const std::string& packet_name);

// The entry line of the progress window: the counter aligned left in 4
// columns, then the archive name, a blank and the title, that part aligned
// left in 58 columns and cut there.
std::string EntryLine(int counter, const std::string& archive_name, const std::string& title);

// Writes EntryLine on row 16 from column 7.
void ShowEntryLine(int counter, const std::string& archive_name, const std::string& title);

// The progress bar on row 17 for entry `counter` of `total`; the first call
// of a run also draws the scale on row 18.
void ShowEntryBar(int counter, int total, int32_t* bar_state);

}  // namespace driver
