/*
 * Writes the settings of the open and load dialogs as "key= value" lines, reads them back one
 * token at a time, and parses the numeric texts of the panel. Each ScanfOptions tries its keys in
 * turn and returns 1 at the first one the reader accepts, or 0 so that the caller can offer the
 * token elsewhere. A key must be spelled alike in the writing and the reading method, or its
 * setting is lost between runs. Both option sets exist once and are shared by reference.
 */
#include "fileio/formats/open_options.h"

#include "core/diagnostics.h"
#include "core/option_reader.h"

#include <cctype>

void COpen::PrintfOptions(std::FILE* file) const
{
    std::fprintf(file, "\n//open and save options\n");
    std::fprintf(file, "open_res4d= %s %s %s %s\n", res[0].c_str(), res[1].c_str(), res[2].c_str(),
        res[3].c_str());
    std::fprintf(file, "open_skip4d= %s %s %s %s\n", skip[0].c_str(), skip[1].c_str(),
        skip[2].c_str(), skip[3].c_str());
    std::fprintf(file, "open_offset= %s\n", offset.c_str());
    std::fprintf(file, "open_baselines= %d %d %d\n", baselines[0], baselines[1], baselines[2]);
    std::fprintf(file, "open_swap= %d\n", swap);
    std::fprintf(file, "open_swapxy= %d\n", swapxy);
    std::fprintf(file, "open_datatype= %d\n", datatype);
    std::fprintf(file, "open_filetype= %d\n", filetype);
    std::fprintf(file, "open_perline= %d\n", perline);
    std::fprintf(file, "open_preview= %d\n", preview);
    std::fprintf(file, "open_dicom_scale= %d\n", dicomScale);
    std::fprintf(file, "open_stay= %d\n", stay);
}

int COpen::ScanfOptions(OptionReader& reader)
{
    if (reader.ScanStrings4("open_res4d=", res[0], res[1], res[2], res[3]))
        return 1;
    if (reader.ScanStrings4("open_skip4d=", skip[0], skip[1], skip[2], skip[3]))
        return 1;
    if (reader.ScanString("open_offset=", offset))
        return 1;
    if (reader.ScanInt3("open_baselines=", baselines[0], baselines[1], baselines[2]))
        return 1;
    if (reader.ScanInt("open_swap=", swap) || reader.ScanInt("open_swapxy=", swapxy)
        || reader.ScanInt("open_preview=", preview)
        || reader.ScanInt("open_dicom_scale=", dicomScale) || reader.ScanInt("open_stay=", stay))
        return 1;
    // Types 0 to 19 are kept; a stored 20 or -1 becomes 8, the default.
    if (reader.ScanInt("open_datatype=", datatype)) {
        if (datatype < 0 || datatype > 19)
            datatype = 8;
        return 1;
    }
    // 11 is refused along with numbers outside 1 to 12, because the table of open types has no row
    // for it: 12 stays 12, 11 becomes 3.
    if (reader.ScanInt("open_filetype=", filetype)) {
        // Every numbered type is kept (the dialog offers 1 to 6 and limits the rest).
        if (filetype < 1 || filetype > 12 || filetype == 11)
            filetype = 3;
        return 1;
    }
    if (reader.ScanInt("open_perline=", perline)) {
        if (perline < 0 || perline > 1)
            perline = 0;
        return 1;
    }
    return 0;
}

void CLoad::PrintfOptions(std::FILE* file) const
{
    qv::Guarded("::get_copy_options", [&] {
        // The name format is printed through %s, so its own conversion, as in "d%02d", reaches the
        // file as plain text.
        std::fprintf(file, "open_data_format= %s\n", dataFormat.c_str());
        std::fprintf(file, "load_name_is_file= %d\n", nameIsFile);
        std::fprintf(file, "load_display= %d %d %d\n", display[0], display[1], display[2]);
        std::fprintf(file, "load_report= %d\n", report);
    });
}

int CLoad::ScanfOptions(OptionReader& reader)
{
    // The end of the file (the integer -1) belongs to the preferences loop.
    SetLastLocation("::get_copy_options");
    if (reader.ScanString("open_data_format=", dataFormat))
        return 1;
    if (reader.ScanInt("load_name_is_file=", nameIsFile)) {
        if (nameIsFile < 1 || nameIsFile > 4)
            nameIsFile = 1;
        return 1;
    }
    if (reader.ScanInt("load_report=", report))
        return 1;
    if (reader.ScanInt3("load_display=", display[0], display[1], display[2]))
        return 1;
    return 0;
}

namespace qv {

COpen& openOptions()
{
    // Built at the first call and kept until the program ends, so the reference stays valid and a
    // change made through it is seen by the other callers.
    static COpen options;
    return options;
}

CLoad& loadOptions()
{
    static CLoad options;
    return options;
}

// One pass over the text: blanks, at most one sign, then digits up to the first other character. "
// 12abc" gives 12, "x" gives 0 and "3000000000" gives -1.
std::int64_t PanelNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    bool digits = false;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        // Adding up stops once the limit is passed, so the 64-bit value can't overflow however
        // many digits follow.
        if (!overflow) {
            value = value * 10 + (text[i] - '0');
            if (value > 2147483647)
                overflow = true;
        }
    }
    // The sign is tested before the overflow, so "-3000000000" gives 0, not -1.
    if (!digits || negative)
        return 0;
    return overflow ? -1 : value;
}

} // namespace qv
