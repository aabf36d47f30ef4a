#pragma once
// Preparing the output targets of a run: the names come from name patterns with the form's
// base name and count, the append flag decides whether an existing array is extended.

#include "mrelib/params.h"

#include <map>
#include <string>

class CDataSpace;

namespace qv {

class OutputPreparation {
public:
    // The form's three shared values: base name ("%s" of a pattern), count (its number) and
    // the "append data" flag.
    std::string baseName;
    int count = 1;
    int append = 0;

    // The arrays are looked up in space (the global data space when null).
    explicit OutputPreparation(CDataSpace* space = nullptr)
        : space_(space)
    {
    }
    OutputPreparation(const OutputPreparation&) = delete;
    OutputPreparation& operator=(const OutputPreparation&) = delete;

    // Fills a target for a run: name from the pattern, append offset (the size in bytes of
    // the array to extend when appending), window of the palette (none without one), one
    // step, the mask flag. Null when appending and the array does not exist.
    output_target* InitOutputTarget(
        output_target* target, const char* pattern, const char* palette, int maskFlag);
    // The same as a fresh target whatever the append flag.
    output_target* InitFreshTarget(
        output_target* target, const char* pattern, const char* palette, int maskFlag);

    // Clears the switches and output targets that the pages set when they are validated.
    static void ClearRunState(inversion_params& rec);

private:
    output_target* init(
        output_target* target, const char* pattern, const char* palette, int maskFlag, bool append);

    CDataSpace* space_;
    std::map<const output_target*, std::string> names_; // the name storage of each target
};

} // namespace qv
