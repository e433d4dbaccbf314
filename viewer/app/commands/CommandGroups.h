#pragma once
// Every command group of the viewer. A group is declared here and defined in its own file.
#include "CommandBinding.h"

#include <vector>

namespace brivel {

// Turns, flips, crop, trimming the selection, joins, the pixel filters and dithering.
[[nodiscard]] CommandGroup EditCommands();
// Copy, Copy Frame, Paste, Paste with Transparency, Copy Filename.
[[nodiscard]] CommandGroup ClipboardCommands();
// Rename, Copy File, Move File, Delete File.
[[nodiscard]] CommandGroup FileCommands();
// The 19 external commands.
[[nodiscard]] CommandGroup ExternalCommands();
// Resample / Resize with its dialog.
[[nodiscard]] CommandGroup ResampleCommands();
// The Transparency submenu.
[[nodiscard]] CommandGroup TransparencyCommands();
// Rounded corners, the shapes in the selection, Add Borders.
[[nodiscard]] CommandGroup DrawingCommands();

// Select All, Custom Selection, the aspect ratios, Show Selected Colour, Clear.
[[nodiscard]] CommandGroup SelectionCommands();

// The lossless JPEG transforms of the current file: rotations, flips, crop, grayscale.
[[nodiscard]] CommandGroup JpegCommands();

// The Properties dialog and the map link of the GPS position.
[[nodiscard]] CommandGroup PropertiesCommands();

// Read Barcode, Perform OCR, Export to RIOT: the image handed to outside components.
[[nodiscard]] CommandGroup ToolCommands();

// Frame requests of the animation clock, Pause and Restart.
[[nodiscard]] CommandGroup AnimationCommands();
// Use Joystick and Use Mouse Gestures.
[[nodiscard]] CommandGroup InputCommands();

// All groups, in no particular order; an id is bound in at most one of them.
[[nodiscard]] std::vector<CommandGroup> AllCommandGroups();

}  // namespace brivel
