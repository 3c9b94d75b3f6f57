#pragma once
// Fills the workstation's ports with the real windows: the folder picker,
// the notice that the connection is back and the connection-string editor.

namespace core {

void installWindowPorts();

}  // namespace core
