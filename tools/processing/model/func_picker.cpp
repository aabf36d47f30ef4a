/*
 * Turns the built-in function table into a pick list, a detail record for one listed row, and the
 * text of a call. A list position is first mapped to a table row; the chosen variant then selects
 * either a following per-axis row or the general row with a direction argument. AppendCall takes
 * the row to call from the record DescribeFunction filled.
 */
#include "tools/processing/model/func_picker.h"

#include "lang/functions.h"

#include <algorithm>
#include <cstring>

namespace qv::proc {

namespace {

const char* const kAxes[] = { "x", "y", "z", "t", "r", "s" };
const char* const kPairs[] = { "xy", "xz", "xt", "yz", "yt", "zt" };

std::string NameOf(const EvalFunc& f)
{
    // The length is bounded by the field, so a name that fills it without a closing null is still
    // read correctly.
    return std::string(f.name, strnlen(f.name, sizeof f.name));
}

// Highest variant index of a kind, one less than its item count in VariantMenu. It also keeps c -
// 1 inside kAxes and kPairs, so these change together.
int VariantLimit(int kind)
{
    switch (kind) {
    case kDirAxis:
        return 4;
    case kDirRadial:
    case kDirPair:
        return 6;
    default:
        return 0;
    }
}

// Whether the c rows after row e are its per-axis rows: inside the table, without help
// lines and without a direction of their own.
bool HasAxisRow(int e, int c)
{
    if (e + c >= eval_function_count)
        return false;
    // Every row up to the wanted one is checked, because a listed function in between would mean
    // that row e + c belongs to another entry.
    for (int i = 1; i <= c; ++i) {
        const EvalFunc& f = eval_functions[e + i];
        if (f.help || f.dirKind != kDirNone)
            return false;
    }
    return true;
}

} // namespace

std::vector<int> PickerEntries()
{
    std::vector<int> rows;
    for (int i = 0; i < eval_function_count; ++i)
        if (eval_functions[i].help && eval_functions[i].name[0])
            rows.push_back(i);
    return rows;
}

std::vector<std::string> VariantMenu(int kind)
{
    switch (kind) {
    case kDirAxis:
        return { "general xyzt", "x direction", "y direction", "z direction", "t direction" };
    case kDirRadial:
        return { "general xyztrs", "x direction", "y direction", "z direction", "t direction",
            "radial plane", "spherical volume" };
    case kDirPair:
        return { "general xyzt", "x and y", "x and z", "x and t", "y and z", "y and t", "z and t" };
    default:
        return {};
    }
}

FuncDetail DescribeFunction(int listIndex, int variant)
{
    FuncDetail d;
    const std::vector<int> rows = PickerEntries();
    if (listIndex < 0 || std::size_t(listIndex) >= rows.size())
        return d;
    d.entry = rows[std::size_t(listIndex)];
    const EvalFunc& f = eval_functions[d.entry];
    d.kind = f.dirKind;
    d.variant = std::clamp(variant, 0, VariantLimit(d.kind));
    d.title = f.help[0];
    d.showVariant = d.kind != kDirNone;
    d.callEntry = d.entry;
    const int c = d.variant;
    if (c > 0) {
        // Variant 2 calls row entry + 2 where axis rows exist, such as caty after cat; otherwise
        // direction becomes "y", or "xz" for a pair.
        if (d.kind != kDirPair && HasAxisRow(d.entry, c))
            d.callEntry = d.entry + c;
        else
            d.direction = d.kind == kDirPair ? kPairs[c - 1] : kAxes[c - 1];
    }
    const EvalFunc& call = eval_functions[d.callEntry];
    d.variantLabel = NameOf(call);
    if (!d.direction.empty())
        d.variantLabel += " " + d.direction;

    // The label and meaning pairs; a per-axis row skips the direction pair.
    const char* const* help = f.help;
    int i = 1;
    if (d.callEntry != d.entry && help[i] && help[i + 1])
        i += 2;
    while (help[i] && help[i + 1] && int(d.labels.size()) < std::min(call.maxArgs, kPickerArgs)) {
        d.labels.emplace_back(help[i]);
        d.meanings.emplace_back(help[i + 1]);
        i += 2;
    }
    if (!d.direction.empty() && !d.labels.empty())
        d.labels[0] = "\"" + d.direction + "\"";
    // The rest of the pairs, the null that closes them, then the examples up to a null.
    while (help[i])
        ++i;
    // Both loops stop on a null, so a help list needs a second one after its pairs even when it
    // has no examples.
    ++i;
    while (help[i] && int(d.examples.size()) < kPickerExamples)
        d.examples.emplace_back(help[i++]);
    return d;
}

bool AppendCall(
    std::string& target, const FuncDetail& detail, const std::array<std::string, kPickerArgs>& args)
{
    if (detail.entry < 0 || detail.callEntry < 0)
        return false;
    const EvalFunc& call = eval_functions[detail.callEntry];
    // The operator rows ("=", "+", ..., "*xy", "/xy") have no handler: written between the
    // operands.
    if (!call.handler) {
        target += args[0] + NameOf(call) + args[1];
        return true;
    }
    std::string text = NameOf(call) + "(";
    // Only the required arguments are written. The direction is not added here: the caller passes
    // it, already quoted, as args[0], as DescribeFunction puts it in labels[0].
    const int m = std::min(call.minArgs, kPickerArgs);
    for (int j = 0; j < m; ++j) {
        if (j > 0)
            text += ",";
        text += args[std::size_t(j)];
    }
    target += text + ")";
    return true;
}

} // namespace qv::proc
