#pragma once
// How the file dialogs join the program: the open and load options take their places in the
// preferences file, and File > Open is registered with the main frame.
//
// Start-up calls RegisterFileioPreferences before the preferences are read, and
// RegisterFileOpen once the main frame exists.

class CMainFrame;

namespace qv {

class PreferencesRegistry;

void RegisterFileioPreferences(PreferencesRegistry& preferences);
// Registers File > Open (57601) and points the refresh after a load at the main frame.
void RegisterFileOpen(CMainFrame& frame);
// The save and copy dialogs draw views through the views' snapshot (RegisterFileOpen does it).
void InstallViewPictures();
// File > Open: the open dialog, modally; then the views are refreshed.
void OnFileOpen(CMainFrame& frame);

} // namespace qv
