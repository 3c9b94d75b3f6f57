#pragma once
// Fills the workstation's ports with the real windows: the folder picker,
// the notice that the connection is back and the connection-string editor.

namespace core {

void installWindowPorts();

// F1: the application's help file, opened with the desktop's handler for
// its type; nothing when there is none.
void ShowHelp();

}  // namespace core
