#pragma once
// The folders and files of the program. What ships with the program (help pages, the
// outside components) sits beside the executable; what the program writes (preferences,
// crash workspace, scripts) lives in the per-user data folder.

#include "core/host.h" // executableFolder

#include <string>

namespace qv {

struct AppPaths {
    std::string preferences; // data folder + "/quilvar_preferences.txt"
    std::string programFolder; // folder of the running executable
    std::string crashWorkspace; // data folder + "/quilvar_crash.ost"
    std::string crashText; // data folder + "/quilvar_crash.txt" (never written)
    std::string helpWorkingFolder; // the program folder again: working folder of help pages
    std::string defaultScriptFolder; // data folder + "/script"
    std::string helpFolder; // program folder + "/help"
    std::string dataFolder; // the per-user data folder
};

AppPaths makeAppPaths(const std::string& programFolder, const std::string& dataFolder);

} // namespace qv
