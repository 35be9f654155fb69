#pragma once

// Makes a plain top-level window (a QWidget, not a dialog or a main window) read as a frame to a
// screen reader, as dialogs and main windows do; Qt gives it the role of a filler otherwise. Called
// once, by the application object.
namespace WindowAccessible {

void install();

} // namespace WindowAccessible
