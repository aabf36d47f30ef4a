/*
 * Writes the save-as settings as text lines and takes them back one token at a time. Each
 * ScanfOptions call offers the current token to one key after another; the first match stores its
 * value and ends the call with 1. A key must therefore be spelled the same, and use the same
 * number base, in the printing and the scanning half.
 */
#include "fileio/formats/save_options.h"

#include "core/option_reader.h"

void CSaveAs::PrintfOptions(std::FILE* file) const
{
    std::fprintf(file, "\n//save options\n");
    std::fprintf(file, "save_txtformat= %s\n", txtformat.c_str());
    std::fprintf(file, "save_separator= %s\n", separator.c_str());
    std::fprintf(file, "save_eol= %s\n", eol.c_str());
    std::fprintf(file, "save_stay= %d\n", stay);
    std::fprintf(file, "save_ftype= %d\n", ftype);
    std::fprintf(file, "save_iqmp= %d\n", iqmp);
    std::fprintf(file, "save_swap= %d\n", swap);
    std::fprintf(file, "save_dtype= %d\n", dtype);
    std::fprintf(file, "save_mat_version= %d\n", matVersion);
    std::fprintf(file, "save_perline= %d\n", perline);
    std::fprintf(file, "save_nuid= %x\n", nuid);
    std::fprintf(file, "save_rasinc= %f\n", static_cast<double>(rasinc));
    std::fprintf(file, "save_fps= %d\n", fps);
    std::fprintf(file, "save_ppt= %d\n", ppt);
}

namespace {

// Reads an int under key; a value outside lo..hi becomes fallback.
int scanRanged(OptionReader& reader, const char* key, int& value, int lo, int hi, int fallback)
{
    if (!reader.ScanInt(key, value))
        return 0;
    // The token counts as taken even when its value is replaced: "save_fps= 0" stores 4 and still
    // returns 1.
    if (value < lo || value > hi)
        value = fallback;
    return 1;
}

} // namespace

int CSaveAs::ScanfOptions(OptionReader& reader)
{
    if (reader.ScanString("save_txtformat=", txtformat) || reader.ScanString("save_separator=", separator)
        || reader.ScanString("save_eol=", eol))
        return 1;
    if (reader.ScanInt("save_stay=", stay) || reader.ScanInt("save_swap=", swap)
        || reader.ScanInt("save_ppt=", ppt))
        return 1;
    // The fallbacks repeat the member defaults in the header, so both change together.
    if (scanRanged(reader, "save_ftype=", ftype, 0, 6, 0)
        || scanRanged(reader, "save_fps=", fps, 1, 65535, 4)
        || scanRanged(reader, "save_iqmp=", iqmp, 0, 5, 2)
        || scanRanged(reader, "save_dtype=", dtype, 0, 19, 6)
        || scanRanged(reader, "save_perline=", perline, 0, 1, 0))
        return 1;
    if (reader.ScanInt("save_mat_version=", matVersion)) {
        // The valid versions have gaps, which a range cannot express: 5 becomes 7.
        if (matVersion != 4 && matVersion != 6 && matVersion != 7)
            matVersion = 7;
        return 1;
    }
    if (reader.ScanHex("save_nuid=", nuid) || reader.ScanFloat("save_rasinc=", rasinc))
        return 1;
    return 0;
}

namespace qv {

CSaveAs& saveOptions()
{
    // Built on the first call; callers share this one object by reference.
    static CSaveAs options;
    return options;
}

} // namespace qv
