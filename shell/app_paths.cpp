/*
 * Derives the program's file and folder names from two base folders by joining text; nothing is
 * created on disk here.
 */
#include "shell/app_paths.h"

namespace qv {

namespace {
// Adds a slash only where it is missing: "/a" and "/a/" both give "/a/help". An empty folder
// leaves the bare, relative name.
std::string join(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
} // namespace

AppPaths makeAppPaths(const std::string& programFolder, const std::string& dataFolder)
{
    AppPaths p;
    p.programFolder = programFolder;
    p.helpWorkingFolder = programFolder;
    p.helpFolder = join(programFolder, "help");
    p.dataFolder = dataFolder;
    p.preferences = join(dataFolder, "quilvar_preferences.txt");
    p.crashWorkspace = join(dataFolder, "quilvar_crash.ost");
    p.crashText = join(dataFolder, "quilvar_crash.txt");
    p.defaultScriptFolder = join(dataFolder, "script");
    return p;
}

} // namespace qv
