// Where the program works on Windows, chosen before it starts: the current folder when it holds
// PEOPLEX.DAT (an old file, a USB stick) or is not the program's own folder (a command prompt in a
// data folder, a script). Started in its own folder without a data file there (the zip's folder,
// the install folder, the Start menu), it works in %APPDATA%\Peoplex, made on first start, with the
// driver and the fonts copied in from the program's folder when it has none of its own. Windows
// compares names without case, so any spelling of PEOPLEX.DAT counts.
#pragma once

// Changes the current folder as above; on any failure the program stays where it started.
void EnterDataFolder();
// Lets go of a console window that was made for this program alone (started from the desktop,
// not from a command prompt), so that only the program's window shows.
void LeaveOwnConsole();
