/*
 * Turns a measurement into a record of floats and appends its selected entries to an output array.
 * A kind and an index pick one row of two static tables, and that row's labels set how long the
 * record is. FindPipeWriter gets the pair from a writer's name, PipeRecord puts z and t among the
 * values, and PipeAppend grows the array by one line. ComputePipeStatus and PipeAppend both count
 * columns with SelectedColumns, so the length checked for the form is the length a first record
 * gets.
 */
#include "tools/processing/model/pipe_model.h"

#include "core/option_reader.h"
#include "core/type_convert.h"

#include <cstring>

namespace qv::proc {

namespace {

// The position in the table is the mode's index: options hold it as a number and ComputePipeStatus
// compares against it. Inserting or reordering rows changes both meanings.
const std::vector<PipeMode>& Modes1d()
{
    static const std::vector<PipeMode> modes {
        { "Pipe1dPoints", "1d points", { "x", "y", "z", "t", "pixel" }, 2 },
        { "Pipe1dXRange", "1d x range", { "x", "x", "z", "t", "len" }, 2 },
        { "Pipe1dMeanSdPlane", "1d mean/std -- per plane",
            { "z", "t", "mean", "std", "snr", "n" }, 0 },
        { "Pipe1dMeanSdLine", "1d mean/std -- per line",
            { "y", "z", "t", "mean", "std", "snr", "n" }, 1 },
        { "Pipe1dMinMaxPlane", "1d min/max -- per plane", { "z", "t", "min", "max", "n" }, 0 },
        { "Pipe1dMinMaxLine", "1d min/max -- per line", { "y", "z", "t", "min", "max", "n" }, 1 },
    };
    return modes;
}

const std::vector<PipeMode>& Modes2d()
{
    // A ztAt of -1 never equals PipeRecord's loop index, so the two per volume records get no z
    // and t.
    static const std::vector<PipeMode> modes {
        { "Pipe2dPoints", "2d points", { "x", "y", "z", "t", "pixel" }, 2 },
        { "Pipe2dPointsProfile", "2d points -- profile", { "x", "y", "z", "t", "pixel", "|d|" },
            2 },
        { "Pipe2dRoiRect", "2d roi rect", { "x", "y", "x", "y", "z", "t", "wide", "high" }, 4 },
        { "Pipe2dRoiEllipse", "2d roi elipse", { "x", "y", "x", "y", "z", "t", "wide", "high" },
            4 },
        { "Pipe2dRoiX", "2d roi x", { "x", "x", "z", "t", "len" }, 2 },
        { "Pipe2dRoiY", "2d roi y", { "y", "y", "z", "t", "len" }, 2 },
        { "Pipe2dProfile", "2d profile", { "x", "y", "x", "y", "z", "t", "len" }, 4 },
        { "Pipe2dAngles", "2d angles", { "x", "y", "x", "y", "x", "y", "z", "t", "angle" }, 6 },
        { "Pipe2dMeanSdVolume", "2d mean/std -- per volume", { "mean", "std", "snr", "n" }, -1 },
        { "Pipe2dMeanSdSlice", "2d mean/std -- per slice", { "z", "t", "mean", "std", "snr", "n" },
            0 },
        { "Pipe2dMinMaxVolume", "2d min/max -- per volume", { "min", "max", "n" }, -1 },
        { "Pipe2dMinMaxSlice", "2d min/max -- per slice", { "z", "t", "min", "max", "n" }, 0 },
    };
    return modes;
}

const std::vector<PipeMode>* ModesOf(int kind)
{
    return kind == 1 ? &Modes1d() : kind == 2 ? &Modes2d() : nullptr;
}

} // namespace

// The pointer leads into a static table, so it stays valid after the call and must not be freed.
const PipeMode* PipeModeOf(int kind, int index)
{
    const std::vector<PipeMode>* modes = ModesOf(kind);
    if (!modes || index < 0 || index >= int(modes->size()))
        return nullptr;
    return &(*modes)[std::size_t(index)];
}

int PipeModeCount(int kind)
{
    const std::vector<PipeMode>* modes = ModesOf(kind);
    return modes ? int(modes->size()) : 0;
}

// On a miss kind and index keep what they held. PipeModeOf cannot return null here, since both
// loops stay inside the tables.
bool FindPipeWriter(const std::string& writer, int& kind, int& index)
{
    for (int k = 1; k <= 2; ++k)
        for (int i = 0; i < PipeModeCount(k); ++i)
            if (writer == PipeModeOf(k, i)->writer) {
                kind = k;
                index = i;
                return true;
            }
    return false;
}

std::vector<float> PipeRecord(const PipeMode& mode, const double* values, int count, float z,
    float t)
{
    std::vector<float> record;
    // Runs one step past the last value so that z and t can also follow it when ztAt equals count.
    // For "1d points" the values x, y, pixel with ztAt 2 become x, y, z, t, pixel.
    for (int i = 0; i <= count; ++i) {
        if (i == mode.ztAt) {
            record.push_back(z);
            record.push_back(t);
        }
        if (i < count)
            record.push_back(float(values[i]));
    }
    // Surplus values are cut to the labels; a record that is too short is not padded.
    if (record.size() > mode.labels.size())
        record.resize(mode.labels.size());
    return record;
}

void ScanfPipeOption(OptionReader& reader, PipeState& state)
{
    int v = 0;
    // The branches exclude each other, so one call takes at most one of the three keys. The upper
    // bounds come from the tables and follow them when a mode is added.
    if (reader.ScanInt("pipe_1d=", v)) {
        if (v >= 0 && v < PipeModeCount(1))
            state.mode1d = v;
    } else if (reader.ScanInt("pipe_2d=", v)) {
        if (v >= 0 && v < PipeModeCount(2))
            state.mode2d = v;
    } else if (reader.ScanInt("pipe_rowcol=", v)) {
        if (v == 0 || v == 1)
            state.layout = v;
    }
}

int SelectedColumns(const std::array<int, kPipeColumns>& columns, int m)
{
    int k = 0;
    for (int j = 0; j < m && j < kPipeColumns; ++j)
        k += columns[std::size_t(j)] != 0;
    return k;
}

PipeStatus ComputePipeStatus(const PipeState& state, int kind, int measure, bool hasInput,
    bool connected, const COstData* output)
{
    PipeStatus s;
    // An unknown measurement gives m = 0 and so k = 0, which leaves connecting disabled.
    const PipeMode* mode = PipeModeOf(kind, measure);
    const int m = mode ? int(mode->labels.size()) : 0;
    const int k = SelectedColumns(state.columns, m);
    if (state.outputName.empty()) {
        s.text = "specify output";
        return s;
    }
    if (!hasInput)
        return s;
    if (connected && k > 0) {
        if (output && output->GetBytes() > 0) {
            // With layout 1 each record is a new column, so its length is the size along y;
            // otherwise it is the size along x. Three selected columns in layout 0 fit an array of
            // 3 x 20. An output without bytes passes, as the first record will shape it.
            const std::uint64_t length = state.layout == 1 ? output->GetRes(1) : output->GetRes(0);
            if (length != std::uint64_t(k) || output->GetRes(2) > 1 || output->GetRes(3) > 1) {
                s.text = "output data not compatible with # of values to pipe";
                return s;
            }
        }
        // The hint by measurement: points and ranges take f8, statistics their own command.
        const bool stats1 = kind == 1 && measure >= 2, stats2 = kind == 2 && measure >= 8;
        // Read only for statistics modes, so it does not matter that it is also true for points
        // and ranges.
        const bool meanSd = (kind == 1 && measure <= 3) || (kind == 2 && measure <= 9);
        s.text = "pipe is connected. ";
        s.text += !stats1 && !stats2 ? "f8 to pipe"
            : meanSd                 ? "perform mean/std to pipe"
                                     : "perform min/max to pipe";
        s.live = 1;
    }
    s.connectEnabled = k > 0;
    return s;
}

void PipeAppend(COstData& output, int layout, const std::array<int, kPipeColumns>& columns,
    const float* values, int m)
{
    const int k = SelectedColumns(columns, m);
    if (k == 0)
        return;
    if (output.GetRes(2) > 1 || output.GetRes(3) > 1 || output.GetRes(4) > 1
        || output.GetRes(5) > 1)
        return;
    // Without data the first record sets the line length to k; afterwards the existing sizes keep
    // it, whatever is selected now.
    const bool hadData = output.GetBytes() > 0 && output.GetBuffer() != nullptr;
    const std::uint64_t nx = output.GetRes(0), ny = output.GetRes(1);
    COstData grown;
    if (layout == 1) {
        if (hadData)
            grown.SetTypeRes(output.GetType(), nx + 1, ny, 1, 1, 1, 1);
        else
            grown.SetTypeRes(output.GetType(), 1, std::uint64_t(k), 1, 1, 1, 1);
    } else {
        if (hadData)
            grown.SetTypeRes(output.GetType(), nx, ny + 1, 1, 1, 1, 1);
        else
            grown.SetTypeRes(output.GetType(), std::uint64_t(k), 1, 1, 1, 1, 1);
    }
    if (!grown.Allocate())
        throw "memory error";
    const std::uint64_t es = std::uint64_t(grown.GetElementSize());
    char* g = static_cast<char*>(grown.GetBuffer());
    // Entries of the new line that no selected value reaches stay 0: a line of 5 with 3 selected
    // columns ends in two zeros.
    std::memset(g, 0, grown.GetBytes());
    const char* o = static_cast<const char*>(output.GetBuffer());
    std::uint64_t position = 0, stride = 1;
    if (layout == 1) {
        // One more column shifts the start of every row, so rows are copied one by one. With nx =
        // 4, row 2 moves from element 8 to element 10.
        if (hadData)
            for (std::uint64_t y = 0; y < ny; ++y)
                std::memcpy(g + y * (nx + 1) * es, o + y * nx * es, nx * es);
        // Starts at the last element of the first row and steps a whole row: in a grown 5 x 3
        // array the record goes to elements 4, 9 and 14.
        position = grown.GetRes(0) - 1;
        stride = grown.GetRes(0);
    } else {
        // A new row goes behind the old data, whose offsets do not change, so one block copy is
        // enough.
        if (hadData)
            std::memcpy(g, o, output.GetBytes());
        position = (grown.GetRes(1) - 1) * grown.GetRes(0);
    }
    TypeConverter conv;
    conv.Init(grown.GetType(), kTypeR4);
    // Records run down the new column (rows) or along the new row (columns); a record longer
    // than the line stops at its end.
    const std::uint64_t line = layout == 1 ? grown.GetRes(1) : grown.GetRes(0);
    std::uint64_t written = 0;
    for (int j = 0; j < m && j < kPipeColumns && written < line; ++j) {
        if (!columns[std::size_t(j)])
            continue;
        // The value is taken by its column number while position moves only on a write, so
        // selected values end up side by side: columns 0 and 2 fill the first two places.
        conv.Convert(g + position * es, &values[j]);
        position += stride;
        ++written;
    }
    output.NewUndo("pipe", &grown);
}

} // namespace qv::proc
