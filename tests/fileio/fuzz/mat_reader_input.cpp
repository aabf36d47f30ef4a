/*
 * Reads one version 7.3 MAT input twice and compares the two results. The bytes go to the scratch
 * file, MatlabFiles loads it into a fresh data space, and a second pass through the reader lists
 * its variables by headers alone. Each listed name is then looked up in the space and in the
 * load's message, and what does not agree becomes a fault. Much of this rests on the exact wording
 * of that message.
 */
#include "tests/fileio/fuzz/mat_reader_input.h"

#include "core/data_space.h"
#include "core/host.h"
#include "fileio/formats/mat_reader_child.h"
#include "fileio/formats/matlab_files.h"
#include "veskar/mat73_header.h"
#include "veskar/veskar.h"

#include <cstdio>
#include <map>
#include <memory>

namespace qv::test {
namespace {

// What the reader lists and says of each variable, headers only.
class ListingSink : public MatReaderSink {
public:
    struct Seen {
        bool refused = false;
        bool usable = false;
        std::uint64_t elements = 1;
    };
    // Names stay in the order the reader gave them, refused ones included; the map holds what was
    // said of each.
    std::vector<std::string> names;
    std::map<std::string, Seen> seen;

    void Listed(int) override { }
    void* Begin(const MatReaderVariable& v) override
    {
        names.push_back(v.name);
        Seen& s = seen[v.name];
        s.usable = veskar::isUsableClass(v.classId) && v.dimensionCount <= 6;
        // Sizes past the sixth are left out of the product, which does no harm: elements is
        // compared only for usable variables, and those have at most six dimensions. Sizes 2 x 3
        // give 6.
        for (int d = 0; d < v.dimensionCount && d < 6; ++d)
            s.elements *= v.sizes[d];
        return nullptr;
    }
    void Loaded(const MatReaderVariable&) override { }
    void Refused(const std::string& name, const std::string&) override
    {
        names.push_back(name);
        seen[name].refused = true;
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

MatReaderFindings RunMatReaderInput(
    const std::uint8_t* data, std::size_t size, const std::string& scratch)
{
    MatReaderFindings out;
    if (std::FILE* f = std::fopen(scratch.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return out;
    }
    // Other versions are read by the library in the program's process (fuzz_veskar).
    if (!veskar::isMat73File(scratch.c_str()))
        return out;
    Host quiet;
    ScopedHost hostScope(quiet);
    CDataSpace space;
    ScopedGlobalDataSpace scope(space);
    space.InitReservedData();
    space.SetUniqueNames();
    // Counted before the load, so that any growth is arrays from the file.
    const int reserved = space.GetCount();

    // An alias of the findings' result, so the load's message reaches the caller on the early
    // returns too.
    std::string& message = out.result;
    int result = 1;
    try {
        MatlabFiles files(scratch, message);
        result = files.ReadFile(0);
    } catch (const std::exception& e) {
        out.faults.push_back(std::string("the library can not be bound: ") + e.what());
        return out;
    }
    // Both flags are found by text alone; if the program's messages are reworded, these searches
    // must follow or the flags stay false.
    out.readerFailed = contains(message, "the reader of ") || contains(message, "its reader ");
    out.headerRefused = contains(message, ": its header can not be read");

    if (result == 0 && (message != "reading complete" || space.GetCount() == reserved))
        out.faults.push_back("success without an array: " + message);
    // These messages fail the file as a whole and name no variable, so the checks for single
    // variables don't apply to them.
    const bool wholeFile = message.rfind("Error opening file", 0) == 0
        || message.rfind("Error reading directory of file", 0) == 0 || message == "alloc failed"
        || message == "Error closing file";

    ListingSink listing;
    const MatReaderOutcome listed = ReadThroughMatReader(scratch, false, listing);
    if (listed.kind != MatReaderOutcome::Read) {
        if (space.GetCount() != reserved && !wholeFile)
            out.faults.push_back(
                "arrays read from a file that can't be listed (" + listed.reason + "): " + message);
        return out;
    }
    // Every listed variable: read, passed over for its class, or named in the result.
    int refusals = 0;
    for (const std::string& name : listing.names) {
        const bool named = contains(message, "Error reading array " + name + ":");
        refusals += named ? 1 : 0;
        const ListingSink::Seen& seen = listing.seen[name];
        const COstData* a = space.FindData(name.c_str());
        // A variable named in the message has been accounted for, even if the listing read its
        // header without trouble.
        if (named || wholeFile)
            continue;
        if (seen.refused) {
            out.faults.push_back("refused by the listing, not named by the read: " + name);
        } else if (seen.usable && !a) {
            // A variable that is neither refused nor usable meets no branch here: being passed
            // over for its class is allowed.
            out.faults.push_back("dropped without a word: " + name);
        } else if (seen.usable && a && a->GetCount() != seen.elements) {
            out.faults.push_back("read with other sizes than listed: " + name);
        }
    }
    if (refusals > 0 && !wholeFile && !contains(message, "array(s) could not be read)"))
        out.faults.push_back("refusals without their count: " + message);
    return out;
}

} // namespace qv::test
