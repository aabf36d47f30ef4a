/*
 * Saves the arrays of the global data space, the history lines and the open views into one stream
 * of text keys and raw sample bytes, and loads such a stream back. Write puts the arrays before
 * the views because the reader looks up a view's arrays by name when it meets the section. Read
 * checks the first line, then runs header() and body() on one shared stream position, so their
 * order is fixed. Parsing failures travel as exceptions and become a message and a history line in
 * Read. The views are reached through one replaceable pointer; without it, view sections are still
 * parsed but nothing is shown.
 */
#include "fileio/formats/workspace_file.h"
#include "core/number_read.h"

#include "core/byte_swap.h"
#include "core/data_space.h"
#include "core/host.h"
#include "core/option_reader.h"
#include "core/plain_file.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/fileio_hooks.h"
#include "fileio/formats/open_file_info.h"
#include "fileio/formats/workspace_views.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qv {
namespace {

// Not owned. While it is null, Write stores no views and the reader passes over view sections
// without restoring them.
WorkspaceViews* g_views = nullptr;

// A failure after the header check: its text becomes the message.
struct ReadFailure {
    std::string text;
};

constexpr std::size_t kLineBytes = 128; // names and history lines: at most 127 characters

// Names and history lines are read back as single lines, so the text stops at the first line
// break; otherwise its second line would be taken for a key.
std::string cut127(const std::string& text)
{
    std::string s = text.substr(0, text.find_first_of("\r\n"));
    return s.size() > 127 ? s.substr(0, 127) : s;
}

// The byte count comes before the text so that it may contain blanks and line breaks: "a b" under
// caption= is written as "caption= 3 a b" and read back with ScanCountedText.
void writeCounted(std::FILE* f, const char* key, const std::string& text)
{
    std::fprintf(f, "%s %zu %s\n", key, text.size(), text.c_str());
}

// Writes one section, from its DPY key to the end word that section() waits for. A kind outside
// the four returns before anything is written, so no section is left half open.
void writeView(std::FILE* f, const WorkspaceViewOut& view)
{
    switch (view.kind) {
    case kWorkspaceKind1d:
        std::fprintf(f, "DPY1D= %s\n", cut127(view.arrays[0]).c_str());
        writeCounted(f, "caption=", view.caption);
        std::fprintf(f, "page= %d\n", view.z);
        break;
    case kWorkspaceKind2d:
        std::fprintf(f, "DPY2D= %s\n", cut127(view.arrays[0]).c_str());
        writeCounted(f, "name=", cut127(view.name));
        writeCounted(f, "caption=", view.caption);
        break;
    case kWorkspaceKindRgb:
        // Each component name has its own line, even when it is empty, because body() assigns the
        // three lines to the components by position.
        std::fprintf(f, "DPYRGB= %s\n%s\n%s\n", cut127(view.arrays[0]).c_str(),
            cut127(view.arrays[1]).c_str(), cut127(view.arrays[2]).c_str());
        writeCounted(f, "caption=", view.caption);
        break;
    case kWorkspaceKindXy:
        std::fprintf(
            f, "DPYXY= %s\n%s\n", cut127(view.arrays[0]).c_str(), cut127(view.arrays[1]).c_str());
        writeCounted(f, "caption=", view.caption);
        break;
    default:
        return;
    }
    std::fprintf(f, "pages= %d %d %d %d\n", view.z, view.t, 0, 0);
    WindowLocation loc;
    loc.minimized = view.minimized;
    loc.top = view.top;
    loc.left = view.left;
    loc.bottom = view.bottom;
    loc.right = view.right;
    PrintfWindowLoc(f, "minimized", "window_loc", loc);
    // The look text goes out unchanged and must come before the end word, where the reader stops.
    std::fputs(view.look.c_str(), f);
    const char* end = view.kind == kWorkspaceKind1d ? "end1d"
        : view.kind == kWorkspaceKind2d             ? "end2d"
        : view.kind == kWorkspaceKindRgb            ? "endrgb"
                                                    : "endxy";
    std::fprintf(f, "%s \n", end);
}

// The type text rule, with the 64-bit integer types that the general parser does not know.
ElementType parseWorkspaceType(const std::string& text)
{
    // The general parser has the first say. For a text it refuses, "i8" gives 3 and "n8" gives 7,
    // and a complex marker adds 10, so "i8 complex" becomes 3 + 10 = 13. Anything else is -1,
    // which data() refuses.
    ElementType t = ParseTypeName(text.c_str());
    if (t >= 0)
        return t;
    const char* s = text.c_str();
    ElementType base = std::strstr(s, "i8") ? 3 : std::strstr(s, "n8") ? 7 : -1;
    if (base < 0)
        return -1;
    const bool complex = std::strstr(s, "complex") || std::strchr(s, 'c') || std::strstr(s, "iq")
        || std::strstr(s, "quad");
    return complex ? base + 10 : base;
}

// The rest of the current line with its leading blanks skipped, cut to 127 characters.
std::string restOfLine(OptionReader& reader)
{
    // The line is read into the large buffer and cut afterwards, so the 127 characters count from
    // the first one that is not blank.
    std::vector<char> buffer(kMaxOptionText + 1);
    reader.ReadLineChars(buffer.data(), buffer.size());
    const char* p = buffer.data();
    while (*p == ' ' || *p == '\t')
        ++p;
    return std::string(p).substr(0, 127);
}

// How a refusal names a window: its place among the file's windows, its kind and its arrays
// ("window 2 (x-y of lx and ly)").
std::string windowText(int number, int kind, const std::string (&names)[3])
{
    // Empty names are left out before joining, so the separators depend on the names that remain:
    // three RGB names give " of a, b and c", one name gives " of a".
    std::vector<std::string> shown;
    for (const std::string& n : names)
        if (!n.empty())
            shown.push_back(n);
    const bool xy = kind == kWorkspaceKindXy;
    std::string text = "window " + std::to_string(number) + " ("
        + (kind == kWorkspaceKind1d       ? "1-D"
              : kind == kWorkspaceKind2d  ? "2-D"
              : kind == kWorkspaceKindRgb ? "RGB"
                                          : "x-y");
    for (std::size_t i = 0; i < shown.size(); ++i)
        text += (i == 0 ? " of " : xy || i + 1 == shown.size() ? " and " : ", ") + shown[i];
    return text + ")";
}

// Parses a stream whose first line has already been taken. The keys of an array record only fill
// members; data() then uses whatever they hold, so a value not given again carries over from the
// record before. Text goes through reader_ and samples through file_, both on the same stream, so
// the position after a token matters.
class WorkspaceReader {
public:
    WorkspaceReader(std::FILE* file, OptionReader& reader, bool newFormat)
        : file_(file)
        , reader_(reader)
        , newFormat_(newFormat)
    {
    }

    // Passes over words it does not know, such as the byte and array counts, until "end". The loop
    // has no end-of-file test of its own and relies on NextToken(1) throwing there.
    void header()
    {
        for (;;) {
            reader_.NextToken(1);
            if (reader_.IsKey("end"))
                return;
            if (!reader_.IsKey("history="))
                continue;
            const int n = reader_.ReadInt();
            char line[kLineBytes];
            for (int i = 0; i < n; ++i) {
                reader_.ReadLineChars(line, sizeof line);
                // The "end" line must still follow the history, so reaching the end of the file
                // here means the header was cut.
                if (std::feof(file_))
                    throw -1;
                host().historyText(std::string(line) + "\r\n");
            }
        }
    }

    // Dispatches on one key at a time until the file ends between keys. A thrown int stands for a
    // file that was cut, a ReadFailure for content that can't be accepted; Read gives them
    // different messages.
    void body()
    {
        for (;;) {
            // Blanks are skipped by hand so that a clean end of the file is seen here and not
            // inside NextToken. The first other character is put back for the token.
            int c = std::fgetc(file_);
            while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
                c = std::fgetc(file_);
            if (c == EOF) {
                // An array record whose data never came: the file was cut inside it.
                if (inRecord_)
                    throw -1;
                return;
            }
            std::ungetc(c, file_);
            if (!reader_.NextToken(0))
                throw ReadFailure { "read error" }; // a word too long for any key
            // Any of these keys opens an array record and data= closes it. That is how an end of
            // file between them is recognized as a cut.
            const bool recordKey = reader_.IsKey("view_data=") || reader_.IsKey("type=")
                || reader_.IsKey("typen=") || reader_.IsKey("res=") || reader_.IsKey("res6=")
                || reader_.IsKey("mm=") || reader_.IsKey("mm6=");
            inRecord_ = inRecord_ || recordKey;
            if (reader_.IsKey("view_data=")) {
                name_ = restOfLine(reader_);
            } else if (reader_.IsKey("type=")) {
                char first[kLineBytes] = {};
                char second[kLineBytes] = {};
                reader_.ScanWords2("type=", first, sizeof first, second, sizeof second);
                typeText_ = first;
                typeSecond_ = second;
            } else if (reader_.IsKey("typen=")) {
                char text[kLineBytes] = {};
                reader_.ScanCountedText("typen=", text, sizeof text);
                typeText_ = text;
                // A counted type holds the whole text, so a second word left by an earlier type=
                // must not be appended to it in data().
                typeSecond_.clear();
            } else if (reader_.IsKey("res=") || reader_.IsKey("res6=")) {
                sizes();
            } else if (reader_.IsKey("mm=") || reader_.IsKey("mm6=")) {
                const int want = reader_.IsKey("mm=") ? 4 : 6;
                const int got = reader_.ScanMm(mm_[0], mm_[1], mm_[2], mm_[3], mm_[4], mm_[5]);
                // Fewer spacings than the key calls for are an error only when the file ended
                // there, unlike sizes, where the count must match.
                if (got < 0 || (got < want && std::feof(file_)))
                    throw -1;
            } else if (reader_.IsKey("data=")) {
                data();
                inRecord_ = false;
            } else if (reader_.IsKey("dpy=")) {
                int n = 0;
                int got = 0;
                // An int thrown while scanning the number is turned into a count of 0, so it is
                // reported as "read error" and not as a cut file.
                try {
                    got = reader_.ScanInt("dpy=", n);
                } catch (int) {
                    got = 0;
                }
                if (got != 1)
                    throw ReadFailure { "read error" };
                displayOld(n);
            } else if (reader_.IsKey("DPY1D=") || reader_.IsKey("DPY2D=")) {
                const int kind = reader_.IsKey("DPY1D=") ? kWorkspaceKind1d : kWorkspaceKind2d;
                // The unused entries stay empty, and view() treats an empty name as no array.
                std::string names[3] = { restOfLine(reader_) };
                view(kind, names);
            } else if (reader_.IsKey("DPYXY=")) {
                std::string names[3] = { restOfLine(reader_) };
                names[1] = restOfLine(reader_);
                view(kWorkspaceKindXy, names);
            } else if (reader_.IsKey("DPYRGB=")) {
                std::string names[3] = { restOfLine(reader_) };
                names[1] = restOfLine(reader_);
                names[2] = restOfLine(reader_);
                view(kWorkspaceKindRgb, names);
            } else {
                // A word that the end of the file cut short is a cut, not a stray word.
                if (std::feof(file_))
                    throw -1;
                throw ReadFailure { "read error" };
            }
        }
    }

private:
    // Old files give three sizes under either key; new ones give four for res= and six for res6=.
    // Axes not given become 1, which also clears sizes left by the previous record: "res= 64 32 8
    // 2" stores 64, 32, 8, 2, 1, 1.
    void sizes()
    {
        int v[6] = { 1, 1, 1, 1, 1, 1 };
        int want = !newFormat_ ? 3 : reader_.IsKey("res=") ? 4 : 6;
        int got = want == 3 ? reader_.ReadInts3(v[0], v[1], v[2])
            : want == 4     ? reader_.ReadInts4(v[0], v[1], v[2], v[3])
                            : reader_.ReadInts6(v[0], v[1], v[2], v[3], v[4], v[5]);
        if (got < 0 || (got < want && std::feof(file_)))
            throw -1;
        if (got != want)
            throw ReadFailure { "read error" };
        for (int a = 0; a < 6; ++a) {
            // Must come before the cast, which would turn a negative size into a huge unsigned
            // one. Zero passes and leads to a record of no bytes.
            if (v[a] < 0)
                throw ReadFailure { "read error" };
            res_[a] = static_cast<std::uint64_t>(v[a]);
        }
    }

    // Turns the collected record into an array. The type and the byte count are settled first,
    // then the array is found or made, and the samples are read last. An unknown type or an empty
    // name leaves no array and ends as "alloc error".
    void data()
    {
        host().statusText("loading " + name_);
        std::string text = typeText_;
        if (!typeSecond_.empty())
            text += " " + typeSecond_;
        const ElementType type = parseWorkspaceType(text);
        // The single line feed after the key (a carriage return before it is taken too).
        int c = std::fgetc(file_);
        if (c == '\r')
            c = std::fgetc(file_);
        // Any other byte already belongs to the samples and goes back. No second line feed is
        // skipped, since a sample byte may itself have the value 10.
        if (c != '\n' && c != EOF)
            std::ungetc(c, file_);
        std::uint64_t bytes = 0;
        if (type >= 0) {
            // Element size times all six sizes, with overflow refused at each step: 4-byte
            // elements at 64 x 32 x 8 x 1 x 1 x 1 give 65536 bytes.
            bytes = static_cast<std::uint64_t>(GetElementSizeOf(type));
            for (std::uint64_t r : res_) {
                if (!MultiplyChecked(bytes, r, &bytes))
                    throw ReadFailure { "read error" };
            }
            // Nothing is allocated for more bytes than the file still holds.
            const long here = std::ftell(file_);
            if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0)
                throw ReadFailure { "read error" };
            const long end = std::ftell(file_);
            if (end < here || std::fseek(file_, here, SEEK_SET) != 0)
                throw ReadFailure { "read error" };
            if (bytes > static_cast<std::uint64_t>(end - here))
                throw ReadFailure { "read error" };
        }
        CDataSpace& space = globalDataSpace();
        COstData* array = name_.empty() ? nullptr : space.FindData(name_.c_str());
        if (type < 0) {
            array = nullptr;
        } else if (array) {
            // An array of this name is reused, not duplicated. The new shape is allocated in a
            // separate object first, so a failed allocation throws before the existing array is
            // touched; NewUndo then brings it in as an "open" step.
            COstData fresh;
            fresh.SetTypeRes(type, res_[0], res_[1], res_[2], res_[3], res_[4], res_[5]);
            if (!fresh.Allocate())
                throw ReadFailure { "alloc error" };
            array->NewUndo("open", &fresh);
            if (array->GetBuffer() == nullptr)
                throw ReadFailure { "alloc error" };
        } else if (!name_.empty()) {
            array = space.NewData(
                type, res_[0], res_[1], res_[2], res_[3], res_[4], res_[5], name_.c_str());
        }
        if (!array)
            throw ReadFailure { "alloc error" };
        array->SetSpacing(mm_[0], mm_[1], mm_[2], mm_[3], mm_[4], mm_[5]);
        if (bytes > 0 && std::fread(array->GetBuffer(), 1, bytes, file_) != bytes)
            throw ReadFailure { "read error" };
        // New files hold the samples as they lay in memory; old ones need their bytes swapped,
        // which is done in place once all are read.
        if (!newFormat_) {
            ByteSwapper swapper;
            swapper.SwapArray(*array);
        }
        // Remembered for a following dpy= section, which carries no array name.
        current_ = array;
    }

    // Reads a view section through its end word; restores the view when its arrays exist
    // and none of them is shown yet.
    void view(int kind, std::string (&names)[3])
    {
        CDataSpace& space = globalDataSpace();
        WorkspaceViews* views = workspaceViews();
        WorkspaceViewIn in;
        in.kind = kind;
        int present = 0;
        bool shown = false;
        for (int i = 0; i < 3; ++i) {
            in.arrays[i] = names[i].empty() ? nullptr : space.FindData(names[i].c_str());
            if (in.arrays[i]) {
                ++present;
                if (views && views->IsShown(in.arrays[i]))
                    shown = true;
            }
        }
        // One array already on screen is enough to prevent the restore. An x-y view needs both its
        // arrays, an RGB view at least one of three, the others their first. section() runs in
        // either case, because its text has to be consumed before the next key.
        bool restore = views && !shown;
        if (kind == kWorkspaceKindXy)
            restore = restore && in.arrays[0] && in.arrays[1];
        else if (kind == kWorkspaceKindRgb)
            restore = restore && present > 0;
        else
            restore = restore && in.arrays[0];
        section(in, restore, names);
    }

    // A window whose look holds a field its view can't take is not opened; the section is
    // read to its end all the same and the file goes on.
    void section(WorkspaceViewIn& in, bool restore, const std::string (&names)[3])
    {
        // Counted for each section, restored or not, so the number in a refusal is the window's
        // place in the file.
        const int number = ++windows_;
        std::string refused;
        WorkspaceViews* views = workspaceViews();
        std::unique_ptr<WorkspaceLook> look;
        if (views) {
            // The look is created even when the view will not be restored, since it is what parses
            // the look fields in the stream.
            look = views->NewLook(in.kind);
            if (!look)
                throw ReadFailure { "read error" };
        }
        const bool twoD = in.kind == kWorkspaceKind2d;
        const char* end = in.kind == kWorkspaceKind1d ? "end1d"
            : twoD                                    ? "end2d"
            : in.kind == kWorkspaceKindRgb            ? "endrgb"
                                                      : "endxy";
        std::vector<char> text(kMaxOptionText + 1);
        int minimized = 0;
        try {
            // Each Scan call acts as a test for its own key, so the empty branches have already
            // stored their values. Words matching no branch are skipped one by one, including 2-D
            // keys found in a section of another kind.
            for (;;) {
                reader_.NextToken(1);
                if (reader_.IsKey(end))
                    break;
                if (reader_.ScanCountedText("caption=", text.data(), text.size())) {
                    in.caption = text.data();
                } else if (twoD && reader_.ScanCountedText("name=", text.data(), kLineBytes)) {
                    in.name = text.data();
                } else if (reader_.ScanInt("page=", in.z)) {
                } else if (reader_.ScanInt4("pages=", in.z, in.t, in.u, in.v)) {
                } else if (reader_.ScanInt("minimized=", minimized)) {
                } else if (reader_.ScanInt4("window_loc=", in.top, in.left, in.bottom, in.right)) {
                } else if (twoD && reader_.ScanFloat2("zoom=", in.zoomX, in.zoomY)) {
                    in.hasZoom = true;
                } else if (twoD && reader_.ScanInt2("pan=", in.panX, in.panY)) {
                    in.hasPan = true;
                } else if (twoD && reader_.ScanInt("iqmp=", in.iqmp)) {
                    in.hasIqmp = true;
                } else if (twoD && look && look->ScanfWindowLevel(reader_)) {
                } else if (reader_.IsKey("look=")) {
                    if (look) {
                        try {
                            look->ScanfLook(reader_);
                        } catch (const OptionFieldError& e) {
                            // The section is not abandoned: the loop goes on from where the look
                            // stopped and passes over the rest up to the end word, which keeps the
                            // stream in step for the next section.
                            refused = e.what();
                        }
                    } else {
                        // Without a look object the block is skipped as a whole, so that none of
                        // its words is taken for a key of the section.
                        do
                            reader_.NextToken(1);
                        while (!reader_.IsKey("endlook"));
                    }
                }
            }
        } catch (int) {
            throw ReadFailure { "read error" }; // the file ended inside the section
        }
        in.minimized = minimized != 0;
        if (!refused.empty()) {
            refusals_.push_back(windowText(number, in.kind, names) + ": " + refused);
            return;
        }
        // Ownership of the look passes to the view here. On the other paths it is freed when this
        // method returns.
        if (restore)
            views->Display(in, std::move(look));
    }

public:
    // Old view sections name no array and belong to the one loaded last. 4 means a 1-D view and 2
    // a 2-D view; for another number nothing more is read here.
    void displayOld(int n)
    {
        if (n != 4 && n != 2)
            return;
        WorkspaceViews* views = workspaceViews();
        WorkspaceViewIn in;
        in.kind = n == 4 ? kWorkspaceKind1d : kWorkspaceKind2d;
        in.arrays[0] = current_;
        const bool restore = views && current_ && !views->IsShown(current_);
        // With no array loaded, the name from the last record still identifies the window in a
        // refusal.
        const std::string names[3] = { current_ ? std::string(current_->GetName()) : name_ };
        section(in, restore, names);
    }

    // The windows not opened for a refused field of their looks, each with its reason.
    const std::vector<std::string>& Refusals() const { return refusals_; }

private:
    // Borrowed from Read, which closes it after the reading, whether that succeeded or threw.
    std::FILE* file_;
    OptionReader& reader_;
    // Decides how many sizes a record has and whether its samples are byte swapped.
    bool newFormat_;
    std::string name_;
    std::string typeText_;
    std::string typeSecond_;
    std::uint64_t res_[6] = { 1, 1, 1, 1, 1, 1 };
    // A spacing of 1 on each axis applies until the first mm= or mm6= key.
    float mm_[6] = { 1, 1, 1, 1, 1, 1 };
    COstData* current_ = nullptr;
    bool inRecord_ = false; // an array record has begun and its data have not been read
    int windows_ = 0; // view sections read so far
    std::vector<std::string> refusals_;
};

} // namespace

WorkspaceViews* workspaceViews()
{
    return g_views;
}

// Returns the pointer it replaces so that a caller can put it back. Null turns saving and
// restoring of views off.
WorkspaceViews* setWorkspaceViews(WorkspaceViews* views)
{
    WorkspaceViews* previous = g_views;
    g_views = views;
    return previous;
}

std::string WorkspaceSpacingText(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    float back = 0.0f;
    if (!qv::ParseReal(text, back) || back != value)
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

WorkspaceFile::WorkspaceFile()
    : path_(host().appPath(Host::Path::CrashWorkspace))
{
}

WorkspaceFile::WorkspaceFile(std::string path)
    : path_(std::move(path))
{
}

// Returns 1 when the whole file was written, 0 after a warning. The arrays are gathered before the
// first byte goes out, because the header states their count and a size the format can't hold has
// to be found early.
int WorkspaceFile::Write()
{
    std::FILE* f = OpenPlainStreamToSave(path_, "wb");
    if (!f) {
        host().warning("file create failed");
        return 0;
    }
    std::clearerr(f);
    CDataSpace& space = globalDataSpace();
    std::vector<COstData*> arrays;
    std::uint64_t total = 0;
    bool fits = true;
    for (int i = 0; i < space.GetCount(); ++i) {
        COstData* a = space.GetData(i);
        if (!a)
            continue;
        const std::uint64_t bytes = a->GetBytes();
        // The sum stops at the largest value instead of wrapping round. It feeds the nbytes= line,
        // which OpenInfo shows and Read passes over.
        total = total + bytes < total ? UINT64_MAX : total + bytes;
        if (bytes == 0 || !a->GetBuffer())
            continue;
        // Sizes are written and read back as int, so each of the six has to fit in 32 bits with a
        // sign.
        for (int axis = 0; axis < 6; ++axis)
            fits = fits && a->GetRes(axis) <= static_cast<std::uint64_t>(INT32_MAX);
        arrays.push_back(a);
    }
    if (!fits || arrays.size() > static_cast<std::size_t>(INT_MAX)) {
        // A size the format can't hold: the write fails rather than writing a wrong file.
        std::fclose(f);
        host().warning("write failed");
        return 0;
    }
    // Both parts are tested on reading: "ostrel " identifies the file and a following "win"
    // selects the new format.
    std::fputs("ostrel win99\n", f);
    std::fprintf(f, "nbytes= %" PRIu64 "\n", total);
    std::fprintf(f, "ncount= %i\n", static_cast<int>(arrays.size()));
    const int lines = host().historyLineCount();
    std::fprintf(f, "history= %d\n", lines > 0 ? lines : 0);
    for (int i = 0; i < lines; ++i)
        std::fprintf(f, "%s\n", cut127(host().historyLine(i)).c_str());
    std::fputs("end \n", f);
    for (COstData* a : arrays) {
        const char* type = a->GetTypeName();
        std::fprintf(f, "view_data= %s\n", a->GetName());
        // The type is written with its length because a type name may consist of several words.
        std::fprintf(f, "typen= %zu %s\n", std::strlen(type), type);
        std::fprintf(f, "res6= %d %d %d %d %d %d\n", static_cast<int>(a->GetRes(0)),
            static_cast<int>(a->GetRes(1)), static_cast<int>(a->GetRes(2)),
            static_cast<int>(a->GetRes(3)), static_cast<int>(a->GetRes(4)),
            static_cast<int>(a->GetRes(5)));
        std::fputs("mm6=", f);
        for (int axis = 0; axis < 6; ++axis)
            std::fprintf(f, " %s", WorkspaceSpacingText(a->GetSpacingOf(axis)).c_str());
        // Exactly one line feed separates the key from the samples. Nothing follows the last
        // sample byte, so the next key begins right there and the reader has to consume the exact
        // byte count.
        std::fputs("\ndata=\n", f);
        std::fwrite(a->GetBuffer(), 1, a->GetBytes(), f);
    }
    if (WorkspaceViews* views = workspaceViews()) {
        const int n = views->ViewCount();
        for (int i = 0; i < n; ++i) {
            WorkspaceViewOut out;
            if (views->ViewRecord(i, out))
                writeView(f, out);
        }
    }
    // The stream's error flag stays set after any failed write, so one test covers them all.
    // fclose writes out what is still buffered, so its result counts too, and it is called even
    // after an error.
    const bool failed = std::ferror(f) != 0;
    const bool closed = std::fclose(f) == 0;
    if (failed || !closed) {
        host().warning("write failed");
        return 0;
    }
    return 1;
}

// Reads no further than the two counts and loads nothing. Returns 1 for a file with a valid start,
// with a summary in message_, or an empty message when either count is missing or zero.
int WorkspaceFile::OpenInfo()
{
    const std::string cantOpen = "can't open file '" + path_ + "' for reading";
    std::string why;
    std::FILE* f = OpenPlainStream(path_, "rb", why);
    if (!f) {
        message_ = why.empty() ? cantOpen : why + ": not read";
        return 0;
    }
    char head[8] = {};
    if (std::fread(head, 1, 7, f) != 7 || std::memcmp(head, "ostrel ", 7) != 0) {
        std::fclose(f);
        message_ = "invalid header";
        return 0;
    }
    std::uint64_t nbytes = 0;
    int ncount = 0;
    try {
        OptionReader reader(f, 1);
        // The first token is the rest of the first line, such as "win99"; the second is the first
        // key. nbytes= may be absent, in which case that key is tested for ncount= directly.
        reader.NextToken(1);
        reader.NextToken(1);
        if (reader.IsKey("nbytes=")) {
            reader.NextToken(1);
            qv::ScanUnsigned(reader.GetToken(), nbytes, UINT64_MAX);
            reader.NextToken(1);
        }
        if (reader.IsKey("ncount="))
            ncount = reader.ReadInt();
    } catch (int) {
        std::fclose(f);
        message_ = cantOpen;
        return 0;
    }
    std::fclose(f);
    message_.clear();
    if (nbytes != 0 && ncount != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes in %d data sets", nbytes, ncount);
        message_ = text;
    }
    return 1;
}

// Returns 0 on success and 1 on trouble, the reverse of Write and OpenInfo. Arrays loaded before a
// failure stay in the data space, which is why the display is refreshed on both paths.
int WorkspaceFile::Read()
{
    windowsOnly_ = false;
    std::string why;
    std::FILE* f = OpenPlainStream(path_, "rb", why);
    if (!f) {
        message_ = why.empty() ? "can't open file\n'" + path_ + "'\nfor reading" : why + ": not read";
        return 1;
    }
    char head[8] = {};
    if (std::fread(head, 1, 7, f) != 7 || std::memcmp(head, "ostrel ", 7) != 0) {
        std::fclose(f);
        message_ = "invalid header";
        return 1;
    }
    char rest[kLineBytes] = {};
    std::size_t n = 0;
    // Takes the rest of the first line through its line feed, at most 127 characters, so that
    // header() starts at the first key.
    for (int c = std::fgetc(f); c != EOF && c != '\n' && n + 1 < sizeof rest; c = std::fgetc(f))
        rest[n++] = static_cast<char>(c);
    const bool newFormat = std::strncmp(rest, "win", 3) == 0;
    OptionReader reader(f, newFormat ? 1 : 0);
    WorkspaceReader body(f, reader, newFormat);
    std::string failure;
    // Also serves as the failure flag: it is set in each of the handlers and stays null when the
    // whole file was read.
    const char* history = nullptr;
    try {
        body.header();
        host().historyText("reading " + path_ + "\r\n");
        body.body();
    } catch (const ReadFailure& e) {
        failure = e.text;
        history = "read failed\r\n";
    } catch (const std::bad_alloc&) {
        failure = "alloc error";
        history = "read failed\r\n";
    } catch (int) {
        failure = "ostrel load failed";
        history = "ostrel load failed\r\n";
    }
    std::fclose(f);
    host().statusText("");
    // Windows refused for their looks cost only themselves: each is named, in the history
    // and the message, whatever else the reading came to.
    std::string refused;
    for (const std::string& r : body.Refusals()) {
        const std::string line = path_ + ": " + r + ": not opened";
        host().historyText(line + "\r\n");
        refused += (refused.empty() ? "" : "\n") + line;
    }
    // True only when windows were refused and nothing else failed. ReadSelected uses it to go on
    // with the next file although Read returned 1.
    windowsOnly_ = !refused.empty() && !history;
    if (history) {
        message_ = refused.empty() ? failure : refused + "\n" + failure;
        host().historyText(history);
        RefreshAfterLoad();
        return 1;
    }
    host().historyText("read complete\r\n");
    RefreshAfterLoad();
    message_ = refused.empty() ? "read complete" : refused;
    return windowsOnly_ ? 1 : 0;
}

// Asks nothing when the file can't be opened or has no valid header. Deleting is offered
// separately, whether the file was read, failed or was declined.
void WorkspaceFile::RecoverCrashFile()
{
    if (!OpenInfo())
        return;
    if (host().askYesNo("read crash file\n" + message_)) {
        if (Read())
            host().warning(message_);
    }
    if (host().askYesNo("delete crash file"))
        std::remove(path_.c_str());
}

int WorkspaceFile::OpenInfoSelected(HeaderContext& context, OpenFileInfo& record)
{
    WorkspaceFile file(record.path);
    const int result = file.OpenInfo();
    context.status = file.Message();
    // The record's flag is the inverse of the result: OpenInfo returns 1 for a usable file.
    record.failed = result ? 0 : 1;
    return result;
}

// Returns 1 if any file had trouble and stops after the first one that really failed. If file 1
// has refused windows and file 2 reads cleanly, the status keeps the refusals of file 1; a failure
// in file 3 is added below them. Null records leave the status as it was and return 0.
int WorkspaceFile::ReadSelected(
    std::string& status, OpenFileInfo* records, int count, const std::function<void()>& refresh)
{
    // A file whose only fault is windows refused for their looks is read whole: the files after
    // it are read too, and its refusals stay in the status with what comes after.
    int result = 0;
    std::string kept;
    for (int i = 0; records && i < count; ++i) {
        WorkspaceFile file(records[i].path);
        const int read = file.Read();
        if (read && file.OnlyWindowsRefused()) {
            kept += (kept.empty() ? "" : "\n") + file.Message();
            status = kept;
            result = 1;
        } else if (read) {
            status = kept.empty() ? file.Message() : kept + "\n" + file.Message();
            result = 1;
        } else {
            status = kept.empty() ? file.Message() : kept;
        }
        // Runs before the break below, so the display is also brought up to date after a file that
        // failed part way.
        if (refresh)
            refresh();
        if (read && !file.OnlyWindowsRefused())
            break;
    }
    return result;
}

} // namespace qv
