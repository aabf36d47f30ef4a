#pragma once
// How the lexer asks the script store for script names. The store installs its lookup when it
// exists; without one no word is a script.

// Length of the longest script name that begins text (0 when none); item gets the script.
using ScriptNameLookup = int (*)(const char* text, void** item);

ScriptNameLookup SetScriptNameLookup(ScriptNameLookup lookup); // answers the previous one
int LongestScriptName(const char* text, void** item);
