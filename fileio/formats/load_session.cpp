/*
 * Walks the chosen records and reads each into an array of its own, or a leading run of them into
 * one stack. Init must come before the buttons, because it picks the first name. Each load goes
 * through ReadFile to the open type's data step; the DICOM one works from data_name, new_array and
 * the record's at_ position, and leaves target or red, green and blue for DisplayLoaded. A step
 * that returns 0 gets its record marked failed, and an exception that reaches a load button ends
 * in failAll.
 */
#include "fileio/formats/load_session.h"

#include "core/data_space.h"
#include "core/diagnostics.h"
#include "core/format_check.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_types.h"

#include <cstdio>
#include <vector>

namespace qv {

LoadSession::LoadSession(int openType, OpenFileInfo* records, int n, CLoad& options)
    : openType_(openType)
    , records_(records)
    , n_(n)
    , options_(options)
{
    if (n_ > 0) {
        records_[0].failed = 0;
        records_[0].read_exit = 0;
    }
}

void LoadSession::Init()
{
    const OpenTypeRow* row = FindOpenType(openType_);
    stackEnabled_ = row && row->stackable && n_ > 0;
    if (stackEnabled_)
        ComputeStack();
    current_ = 0;
    if (n_ > 0)
        UpdateName();
}

void LoadSession::UpdateName()
{
    const OpenTypeRow* row = FindOpenType(openType_);
    // Falling back changes the stored option, not just this name, so the choice stays at file name
    // for later files too.
    if (options_.nameIsFile == 2 && !(row && row->examNames))
        options_.nameIsFile = 1;
    const OpenFileInfo& r = records_[current_];
    switch (options_.nameIsFile) {
    case 1:
        data_name = r.name;
        break;
    case 2: {
        char text[96];
        // Exam 12, series 3, image 7 give e12s003i007 for a single slice; a file with more slices
        // gives e12s003, without an image number.
        if (r.desc.GetRes(2) == 1)
            std::snprintf(text, sizeof text, "e%ds%03di%03d", r.exam, r.series, r.image);
        else
            std::snprintf(text, sizeof text, "e%ds%03d", r.exam, r.series);
        data_name = text;
        break;
    }
    case 3: {
        // The format comes from the user: one integer conversion, else the format itself.
        auto name = FormatCheckedUInt(options_.dataFormat, options_.count, 32);
        data_name = name ? *name : options_.dataFormat;
        break;
    }
    default:
        data_name = nameEdit;
        break;
    }
    // The edit follows each generated name, so switching to choice 4 starts from the last name
    // made.
    nameEdit = data_name;
}

int LoadSession::NextFile()
{
    if (n_ <= 0)
        return 0;
    // Wraps to record 0 after the last file and returns 0 for it: with 3 files the index goes 1,
    // 2, 0.
    current_ = (current_ + 1) % n_;
    if (current_ == 0)
        return 0;
    OpenFileInfo& r = records_[current_];
    // The name is taken from the path only when the record's turn comes, so UpdateName must follow
    // this call, not precede it.
    r.name = FileNameOfPath(r.path);
    return 1;
}

void LoadSession::ComputeStack()
{
    if (n_ <= 0)
        return;
    // A first file of 256 x 256 x 1 stacks along z, one of 256 x 256 x 20 along t.
    const COstData& first = records_[0].desc;
    for (int a = 0; a < 6; ++a)
        stackRes_[a] = first.GetRes(a);
    // The axis after the highest of z, t, u, v whose size is not 1 (z when all are 1).
    if (first.GetRes(2) == 1 && first.GetRes(3) == 1 && first.GetRes(4) == 1 && first.GetRes(5) == 1)
        stackAxis_ = 2;
    else if (first.GetRes(3) == 1 && first.GetRes(4) == 1 && first.GetRes(5) == 1)
        stackAxis_ = 3;
    else if (first.GetRes(4) == 1 && first.GetRes(5) == 1)
        stackAxis_ = 4;
    else
        stackAxis_ = 5;
    stackRun_ = n_ > 0 ? 1 : 0;
    for (int k = 1; k < n_; ++k) {
        const COstData& d = records_[k].desc;
        bool same = d.GetRes(0) == stackRes_[0] && d.GetRes(1) == stackRes_[1];
        // The stack axis may differ in size: after a first file with z = 1, one with z = 5 fits
        // and brings the sum to 6. x, y and the other axes must be equal.
        for (int a = 2; a < 6 && same; ++a)
            same = a == stackAxis_ || d.GetRes(a) == stackRes_[a];
        std::uint64_t sum = 0;
        // The first misfit, or a sum beyond 64 bits, ends the run. Later files are not tried even
        // if they would fit, so the stack keeps the load order without gaps.
        if (!same || __builtin_add_overflow(stackRes_[stackAxis_], d.GetRes(stackAxis_), &sum))
            break;
        stackRes_[stackAxis_] = sum;
        stackRun_ = k + 1;
    }
}

int LoadSession::ReadFile(OpenFileInfo& record)
{
    const OpenTypeRow* row = FindOpenType(openType_);
    if (!row || !row->data)
        return 0;
    return row->data(*this, record) ? 1 : 0;
}

void LoadSession::report(const OpenFileInfo& record)
{
    if (!options_.report)
        return;
    host().historyStartLine();
    host().historyText(record.path);
    host().historyText("\r\n");
}

void LoadSession::ReadOne()
{
    if (n_ <= 0)
        return;
    status = "reading...";
    OpenFileInfo& r = records_[current_];
    try {
        // The DICOM data step applies this position to a new array too, so values left from a
        // stack load must be cleared.
        r.at_z = r.at_t = r.at_u = r.at_v = 0;
        int ok = 0;
        if (data_name.empty())
            r.status = kNoDataName;
        else
            ok = ReadFile(r);
        if (ok)
            DisplayLoaded(current_);
        r.failed = ok ? 0 : 1;
        status = r.status;
    } catch (...) {
    }
}

void LoadSession::LoadOne()
{
    if (n_ <= 0)
        return;
    try {
        if (!records_[current_].name.empty()) {
            report(records_[current_]);
            ReadOne();
            // The count moves on whether or not the read worked, and before UpdateName, which puts
            // it in the next name.
            if (options_.nameIsFile == 3)
                ++options_.count;
            if (NextFile())
                UpdateName();
            else
                CloseDialog();
        }
        RefreshAfterLoad();
    } catch (...) {
        failAll("load one failed\r\n");
    }
}

void LoadSession::LoadAll()
{
    if (n_ <= 0)
        return;
    try {
        current_ = 0;
        while (!records_[current_].name.empty()) {
            report(records_[current_]);
            ReadOne();
            if (options_.nameIsFile == 3)
                ++options_.count;
            if (!NextFile())
                break;
            UpdateName();
        }
        RefreshAfterLoad();
        CloseDialog();
    } catch (...) {
        failAll("load stack failed\r\n");
    }
}

void LoadSession::failAll(const char* historyText)
{
    if (n_ > 0)
        records_[0].failed = 1;
    RefreshAfterLoad();
    CloseDialog();
    host().historyStartLine();
    host().historyText(historyText);
    host().statusText(kReadFailed);
}

void LoadSession::LoadInStack()
{
    if (n_ <= 0)
        return;
    CDataSpace& space = globalDataSpace();
    bool ok = false;
    if (data_name.empty()) {
        // Nothing is read, and the dialog stays for a name to be typed.
        status = records_[0].status = kNoDataName;
        records_[0].failed = 1;
        return;
    }
    try {
        OpenFileInfo& first = records_[0];
        // Only the leading run of files that fit the first one goes into the stack.
        ComputeStack();
        const std::uint64_t* s = stackRes_;
        if (first.rgb) {
            const char* suffix[3] = { ".r", ".g", ".b" };
            COstData** planes[3] = { &red, &green, &blue };
            for (int c = 0; c < 3; ++c) {
                *planes[c] = space.NewData(first.desc.GetType(), s[0], s[1], s[2], s[3], s[4], s[5],
                    (data_name + suffix[c]).c_str());
                if (!*planes[c])
                    throw kAllocFailed;
            }
        } else {
            char unique[kNameBytes];
            space.UniqueName(unique, data_name.c_str());
            // data_name must take the unique name, because readGrey looks the stack up by it.
            data_name = unique;
            // Scaled DICOM values become floating point; other files keep their type.
            if (first.dicom_scale && openType_ == 1)
                first.desc.ToFloat();
            target = space.NewData(
                first.desc.GetType(), s[0], s[1], s[2], s[3], s[4], s[5], data_name.c_str());
            if (!target)
                throw kAllocFailed;
        }
        // The arrays of the stack by name: a data step that fails may have removed them.
        std::vector<std::string> made;
        if (first.rgb)
            made = { data_name + ".r", data_name + ".g", data_name + ".b" };
        else
            made = { data_name };
        // Tells the data step to look the arrays up by name rather than create them. It must
        // return to 1 on each way out of the reading, or the next single load would search for an
        // array instead of making one; the catch block resets it too.
        new_array = 0;
        std::int64_t at[4] = { 0, 0, 0, 0 };
        for (int k = 0; k < stackRun_; ++k) {
            OpenFileInfo& r = records_[k];
            status = r.name;
            report(r);
            r.at_z = at[0];
            r.at_t = at[1];
            r.at_u = at[2];
            r.at_v = at[3];
            ok = ReadFile(r) != 0;
            r.failed = ok ? 0 : 1;
            if (!ok) {
                // A stack with a file missing is no result: it goes, and the failure is shown
                // with the file's name where the open dialog, the status bar and the history
                // show it.
                for (const std::string& name : made)
                    if (COstData* d = space.FindData(name.c_str()))
                        space.DelData(d);
                target = red = green = blue = nullptr;
                status = std::string(kReadFailed) + ": " + r.name;
                records_[0].status = status;
                host().historyStartLine();
                host().historyText(status + "\r\n");
                host().statusText(status);
                break;
            }
            // Files with z sizes 20, 20 and 30 stacked along z start at 0, 20 and 40. The
            // subtraction maps axes 2 to 5 onto at[0] to at[3].
            at[stackAxis_ - 2] += static_cast<std::int64_t>(r.desc.GetRes(stackAxis_));
        }
        // The files after the run do not fit the stack: they stay unloaded.
        for (int k = stackRun_; k < n_; ++k) {
            OpenFileInfo& r = records_[k];
            r.failed = 1;
            r.status = "not loaded: its sizes do not fit the stack";
            host().historyStartLine();
            host().historyText(r.name + ": not loaded in stack, its sizes differ\r\n");
        }
        new_array = 1;
        // ok belongs to the last file read, and the loop stops at the first failure, so it is true
        // only when the whole run was read.
        if (ok)
            DisplayLoaded(0);
        records_[0].failed = ok ? 0 : 1;
        // One step for the whole stack, not one for each file.
        if (options_.nameIsFile == 3)
            ++options_.count;
        RefreshAfterLoad();
        CloseDialog();
    } catch (...) {
        new_array = 1;
        failAll("load stack failed\r\n");
    }
}

void LoadSession::Skip()
{
    if (n_ <= 0)
        return;
    if (!records_[current_].name.empty()) {
        if (options_.nameIsFile == 3)
            ++options_.count;
        if (!NextFile())
            Quit();
        UpdateName();
    }
}

void LoadSession::Quit()
{
    // read_exit separates leaving by Quit (1) from an end through CloseDialog (0).
    if (n_ > 0)
        records_[0].read_exit = 1;
    ended_ = true;
}

void LoadSession::CloseDialog()
{
    if (n_ > 0)
        records_[0].read_exit = 0;
    ended_ = true;
}

void LoadSession::SetNameChoice(int choice)
{
    options_.nameIsFile = choice;
    // With choice 1 an empty file name would wipe data_name, so the old name stays.
    if (n_ > 0 && (choice != 1 || !records_[current_].name.empty()))
        UpdateName();
}

void LoadSession::SetFormat(const std::string& format)
{
    options_.dataFormat = format;
    if (n_ > 0)
        UpdateName();
}

void LoadSession::SetCount(unsigned count)
{
    options_.count = count;
    if (n_ > 0)
        UpdateName();
}

void LoadSession::SetNameEdit(const std::string& text)
{
    nameEdit = text;
    // Under choices 1 to 3 the typed text does not reach data_name, and the next UpdateName
    // overwrites it.
    if (options_.nameIsFile == 4)
        data_name = text;
}

void LoadSession::DisplayLoaded(int index)
{
    if (index < 0 || index >= n_)
        return;
    const OpenFileInfo& r = records_[index];
    FileioHooks& hooks = fileioHooks();
    // display[1] wins when both are set; with it set and no 1-D hook nothing is shown, even if
    // display[2] is on as well.
    if (options_.display[1]) {
        if (!hooks.display1d)
            return;
        if (r.rgb) {
            for (COstData* d : { red, green, blue })
                if (d)
                    hooks.display1d(d, 0, 1);
        } else if (target) {
            // Complex arrays show their magnitude (2). Open type 9 is the one that passes 0 for
            // the overlay flag.
            hooks.display1d(target, target->IsComplex() ? 2 : 0, openType_ == 9 ? 0 : 1);
        }
    } else if (options_.display[2]) {
        if (r.rgb) {
            if (hooks.displayRgb)
                hooks.displayRgb(red, green, blue, data_name);
        } else if (target && hooks.display2d) {
            hooks.display2d(target, target->IsComplex() ? 2 : 0, 100);
        }
    }
}

} // namespace qv
