#pragma once
// The load session behind the load dialog: names the new arrays and reads the chosen files,
// one at a time into arrays of their own ("load 1", "skip", "load all individually") or all
// into one array stacked along the first free axis ("load in stack"). The dialog only shows
// this state and forwards its buttons.
//
// The session's result for the open dialog is the first record's failed and read_exit.

#include "fileio/formats/open_file_info.h"
#include "fileio/formats/open_options.h"

#include <cstdint>
#include <string>

class COstData;

namespace qv {

class LoadSession {
public:
    // records: n records in load order (not owned). Clears the first record's failed and
    // read_exit.
    LoadSession(int openType, OpenFileInfo* records, int n, CLoad& options = loadOptions());

    // The dialog's start: the stack of the stackable types, the current index 0, the name.
    void Init();

    // Buttons.
    void LoadOne();
    void LoadAll();
    void LoadInStack();
    void Skip();
    void Quit();
    // Name choices (1 file name, 2 exam/s/i, 3 use format, 4 other) and edits.
    void SetNameChoice(int choice);
    void SetFormat(const std::string& format);
    void SetCount(unsigned count);
    void SetNameEdit(const std::string& text);

    // Steps (public for the dialog and the tests).
    void UpdateName();
    int NextFile();
    void ComputeStack();
    int ReadFile(OpenFileInfo& record);
    void ReadOne();
    void DisplayLoaded(int index);
    void CloseDialog();

    // State the dialog shows.
    int OpenType() const { return openType_; }
    int Count() const { return n_; }
    int Current() const { return current_; }
    OpenFileInfo& Record(int i) { return records_[i]; }
    OpenFileInfo& CurrentRecord() { return records_[current_]; }
    bool StackEnabled() const { return stackEnabled_; }
    bool FormatEditsEnabled() const { return options_.nameIsFile == 3; }
    bool NameEditEnabled() const { return options_.nameIsFile != 1 && options_.nameIsFile != 2
            && options_.nameIsFile != 3; }
    bool Ended() const { return ended_; }
    CLoad& Options() { return options_; }
    // The stacking axis (2 z, 3 t, 4 u, 5 v), the stack sizes and the number of leading
    // records that fit the stack.
    int StackAxis() const { return stackAxis_; }
    std::uint64_t StackRes(int axis) const { return stackRes_[axis]; }
    int StackRun() const { return stackRun_; }

    // What the data steps use and set.
    std::string data_name;
    std::string nameEdit; // the name edit's text
    COstData* target = nullptr;
    COstData* red = nullptr;
    COstData* green = nullptr;
    COstData* blue = nullptr;
    int new_array = 1;
    std::string status;

private:
    void report(const OpenFileInfo& record);
    void failAll(const char* historyText);

    int openType_;
    OpenFileInfo* records_;
    int n_;
    CLoad& options_;
    int current_ = 0;
    bool stackEnabled_ = false;
    bool ended_ = false;
    int stackAxis_ = 2;
    std::uint64_t stackRes_[6] = { 0, 0, 0, 0, 0, 0 };
    int stackRun_ = 0;
};

} // namespace qv
