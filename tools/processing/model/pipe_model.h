#pragma once
// The pipe tool's plain part: the eighteen measurements with their record columns, the
// program-wide pipe state with its preferences keys, the connect status, and one record
// appended to the output array as a row or a column (one undo step "pipe").

#include "core/ost_data.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class OptionReader;

namespace qv::proc {

inline constexpr int kPipeColumns = 10;

// One measurement: the writer the views name, the combo text, the record's column labels and
// where z and t go into the values the view passes (-1: the record has neither).
struct PipeMode {
    const char* writer;
    const char* text;
    std::vector<const char*> labels;
    int ztAt;
};

// kind 1 (1-D, indexes 0 .. 5) or 2 (2-D, 0 .. 11); null outside the tables.
const PipeMode* PipeModeOf(int kind, int index);
int PipeModeCount(int kind);
// The kind and index of a writer's name; false for an unknown name.
bool FindPipeWriter(const std::string& writer, int& kind, int& index);
// The record of a measurement: the view's values with z and t put in.
std::vector<float> PipeRecord(const PipeMode& mode, const double* values, int count, float z,
    float t);

struct PipeState {
    std::string outputName;
    int live = 0;
    int mode1d = 0;
    int mode2d = 0;
    int layout = 0; // 0 "columns", 1 "rows"
    ElementType outputType = 6;
    std::array<int, kPipeColumns> columns {};
};

// "pipe_1d=", "pipe_2d=", "pipe_rowcol=": a value outside its table is ignored.
void ScanfPipeOption(OptionReader& reader, PipeState& state);

// Selected columns among the first m.
int SelectedColumns(const std::array<int, kPipeColumns>& columns, int m);

struct PipeStatus {
    std::string text;
    bool connectEnabled = false;
    int live = 0;
};
// The form's status: kind of the window shown last (0 none, 1, 2), its measurement, whether
// an input window exists and the pipe is connected, and the output when it is an array of the
// data space (else null).
PipeStatus ComputePipeStatus(const PipeState& state, int kind, int measure, bool hasInput,
    bool connected, const COstData* output);

// Appends one record of m values to the output (typed; sizes 0 make a first record). Only the
// selected columns are written, converted to the output's type. Nothing happens with no
// selected column or an output with more than one element along z, t, u or v. Throws
// "memory error" when the grown array cannot be had; the output is then unchanged.
void PipeAppend(COstData& output, int layout, const std::array<int, kPipeColumns>& columns,
    const float* values, int m);

} // namespace qv::proc
