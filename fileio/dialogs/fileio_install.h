#pragma once
// How the file dialogs join the program: the open and load options take their places in the
// preferences file, the crash handlers get the workspace writer, and File > Open is
// registered with the main frame.
//
// The program's wiring installs the crash workspace writer and calls RegisterFileioPreferences
// before start-up, and RegisterFileOpen once the main frame exists.

class CMainFrame;

namespace qv {

class PreferencesRegistry;

// The crash handlers write the whole workspace, from the start-up on (a display lost while
// the start-up's about box is up ends the program as well).
void InstallCrashWorkspaceWriter();
void RegisterFileioPreferences(PreferencesRegistry& preferences);
// Registers File > Open (57601) and points the refresh after a load at the main frame.
void RegisterFileOpen(CMainFrame& frame);
// The save and copy dialogs draw views through the views' snapshot (RegisterFileOpen does it).
void InstallViewPictures();
// File > Open: the open dialog, modally; then the views are refreshed.
void OnFileOpen(CMainFrame& frame);

} // namespace qv
