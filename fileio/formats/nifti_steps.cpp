/*
 * Carries out the two dialog steps for NIfTI files: the header step fills a file record and, if
 * wanted, a preview plane, and the data step reads the whole file into new arrays of the global
 * data space. Each step borrows the running converter in its dialog's slot or starts one for
 * itself, sends a request, checks the header reply, copies it into the record and then takes the
 * payload. Sizes and type must pass CheckedReplyBytes before they size a buffer. Failures travel
 * as StepFailure inside a step and leave it as a status text and a return value of 0.
 */
#include "fileio/formats/nifti_steps.h"

#include "core/data_space.h"
#include "core/element_type.h"
#include "core/host.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace qv {
namespace {

// A failure of a step; the text is what the dialog shows.
struct StepFailure {
    std::string text;
};

// Checks the reply's sizes and type, which come from outside, and gives the payload's byte
// count for elements x-y planes (the whole array when planeOnly is false).
std::uint64_t CheckedReplyBytes(NiftiPipeReader& reader, const NiftiPipeHeader& reply, bool planeOnly)
{
    // Ends the converter before throwing, because a payload may still be waiting in the pipe and
    // would be taken for the next reply. It always throws, so the checks below need no else.
    auto refuse = [&](const char* text) {
        reader.Terminate();
        throw StepFailure { text };
    };
    // The type must be valid before it indexes TypeElementSize below. Colour is accepted with
    // kTypeN1 only, as the data step splits it byte by byte.
    if (!IsValidType(reply.type) || (reply.rgb && reply.type != kTypeN1))
        refuse("pipe data type error");
    std::uint64_t count = 1;
    // With planeOnly just the first two sizes are checked; the other four may still be negative
    // here. A zero size is accepted and gives a byte count of 0.
    for (int a = 0; a < (planeOnly ? 2 : 6); ++a) {
        if (reply.res[a] < 0)
            refuse("pipe data size error");
        if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(reply.res[a]), &count))
            refuse("pipe data size error");
    }
    std::uint64_t bytes = 0;
    const std::uint64_t element = static_cast<std::uint64_t>(TypeElementSize[reply.type]) * (reply.rgb ? 3 : 1);
    // The reply states its byte count as a signed 32-bit number, so nothing larger can match it.
    // For example 1024 x 1024 x 512 elements of 4 bytes make 2147483648 bytes, one more than
    // INT32_MAX, and are refused.
    if (__builtin_mul_overflow(count, element, &bytes) || bytes > INT32_MAX)
        refuse("pipe data size error");
    return bytes;
}

void TakeReply(OpenFileInfo& record, const NiftiPipeHeader& reply)
{
    const std::int32_t* r = reply.res;
    // Negative sizes become 0, since a plane-only check lets them through in the last four
    // dimensions and the cast to unsigned would make them huge.
    auto size = [](std::int32_t n) { return static_cast<std::uint64_t>(n < 0 ? 0 : n); };
    record.desc.SetTypeRes(reply.type, size(r[0]), size(r[1]), size(r[2]), size(r[3]), size(r[4]), size(r[5]));
    const float* s = reply.spacing;
    record.desc.SetSpacing(s[0], s[1], s[2], s[3], s[4], s[5]);
    record.rgb = reply.rgb ? 1 : 0;
}

// The slot's reader, or one started for this step alone (stopped when the object goes).
class ReaderForStep {
public:
    explicit ReaderForStep(std::unique_ptr<NiftiPipeReader>& slot)
        : slot_(slot)
    {
        // A reader that exists but no longer runs is passed over, so one ended by an earlier
        // failure doesn't make this step fail.
        if (slot_ && slot_->Running()) {
            reader_ = slot_.get();
            return;
        }
        std::string status;
        try {
            // StartNiftiReader signals failure by throwing an int, with the text in status; it is
            // turned into a StepFailure here. own_ is still empty then.
            StartNiftiReader(own_, status);
        } catch (int) {
            throw StepFailure { status };
        }
        reader_ = own_.get();
    }
    // own_ is empty when the slot's reader was borrowed, so that one keeps running for the next
    // step.
    ~ReaderForStep() { StopNiftiReader(own_); }
    NiftiPipeReader& operator*() { return *reader_; }

private:
    std::unique_ptr<NiftiPipeReader>& slot_;
    std::unique_ptr<NiftiPipeReader> own_;
    NiftiPipeReader* reader_ = nullptr;
};

} // namespace

std::unique_ptr<NiftiPipeReader>& openDialogNifti()
{
    // Returned by reference so that callers can replace or empty the slot; a reader left in it is
    // stopped by its destructor at program exit.
    static std::unique_ptr<NiftiPipeReader> slot;
    return slot;
}

std::unique_ptr<NiftiPipeReader>& loadDialogNifti()
{
    static std::unique_ptr<NiftiPipeReader> slot;
    return slot;
}

NiftiReaderSettings& niftiReaderSettings()
{
    static NiftiReaderSettings settings;
    return settings;
}

void StartNiftiReader(std::unique_ptr<NiftiPipeReader>& slot, std::string& status)
{
    // The old reader goes first, so the slot is empty if the new one fails to start.
    StopNiftiReader(slot);
    auto reader = std::make_unique<NiftiPipeReader>();
    NiftiReaderSettings& settings = niftiReaderSettings();
    reader->program = settings.program;
    reader->limits = settings.limits;
    // The program path goes to the history only when it differs from the last one named, not at
    // every start.
    if (const std::string program = reader->Program(); program != settings.named) {
        host().historyStartLine();
        host().historyText(program + "\r\n");
        settings.named = program;
    }
    char message[512] = {};
    try {
        reader->Start(message, sizeof message);
    } catch (...) {
        reader->Stop();
        status = message;
        throw 1;
    }
    // The slot is filled only after a successful start.
    slot = std::move(reader);
}

void StopNiftiReader(std::unique_ptr<NiftiPipeReader>& slot)
{
    if (slot) {
        slot->Stop();
        slot.reset();
    }
}

NiftiReaderUse::NiftiReaderUse(std::unique_ptr<NiftiPipeReader>& slot, std::string& status, bool active)
{
    if (!active)
        return;
    StartNiftiReader(slot, status);
    // Set only once the start has succeeded; while it is unset the destructor leaves the slot
    // alone. The slot is kept by address and must outlive this object.
    slot_ = &slot;
}

NiftiReaderUse::~NiftiReaderUse()
{
    if (slot_)
        StopNiftiReader(*slot_);
}

int ReadNiftiHeader(HeaderContext& context, OpenFileInfo& record)
{
    // The record is reset before anything can fail, so a failed read leaves an empty description
    // instead of the previous file's values.
    record.desc.SetRes(0, 0, 1, 1, 1, 1);
    record.desc.SetSpacing(1, 1, 1, 1, 1, 1);
    record.skip_x = record.skip_y = record.skip_z = record.skip_t = record.skip_u = record.skip_v = 0;
    record.swap = record.rgb = record.exam = record.series = record.image = 0;
    try {
        ReaderForStep reader(openDialogNifti());
        const bool preview = context.options.preview != 0;
        NiftiPipeHeader reply;
        // The reply's own text doubles as the message buffer, so a failed request and a failed
        // read are both reported from reply.text.
        try {
            (*reader).SendRequest(record.path, reply.text, sizeof reply.text, 1, preview ? 1 : 0);
        } catch (const NiftiPipeError&) {
            throw StepFailure { reply.text };
        }
        (*reader).ReadHeader(reply);
        if (reply.error)
            throw StepFailure { reply.text };
        // Called without a preview too, since the type and plane sizes are about to enter the
        // record.
        const std::uint64_t planeBytes = CheckedReplyBytes(*reader, reply, true);
        TakeReply(record, reply);
        if (preview) {
            if (reply.rgb) {
                // The colour plane is read to keep the replies in step; the preview frame
                // draws grey data only.
                std::vector<unsigned char> colour(planeBytes);
                if ((*reader).ReadData(reply, colour.data(), planeBytes))
                    throw StepFailure { reply.text };
            } else {
                // From here to the end of this branch preview is the caller's frame pointer and
                // hides the flag above. Without a frame the plane goes into scratch, so that the
                // data reply is still consumed.
                COstData* preview = context.preview;
                COstData scratch;
                COstData& plane = preview ? *preview : scratch;
                plane.FreeData();
                plane.SetTypeRes(reply.type, record.desc.GetRes(0), record.desc.GetRes(1), 1, 1, 1, 1);
                // An empty plane gets no buffer, but ReadData still runs to take the reply's magic
                // out of the pipe.
                void* buffer = planeBytes ? plane.Allocate() : nullptr;
                if (planeBytes && !buffer) {
                    (*reader).Terminate();
                    throw StepFailure { "alloc failed for preview" };
                }
                if ((*reader).ReadData(reply, buffer, planeBytes)) {
                    plane.FreeData();
                    throw StepFailure { reply.text };
                }
                if (!preview)
                    scratch.FreeData();
            }
            context.drawPreview = true;
        }
    } catch (const StepFailure& f) {
        context.status = f.text;
        record.failed = 1;
        return 0;
    } catch (...) {
        context.status = "error";
        record.failed = 1;
        return 0;
    }
    context.status = "header success";
    record.failed = 0;
    return 1;
}

int ReadNiftiData(LoadSession& session, OpenFileInfo& record)
{
    session.target = nullptr;
    session.red = session.green = session.blue = nullptr;
    CDataSpace& space = globalDataSpace();
    // Null entries mark arrays not yet made, so the cleanup below deletes just those that exist.
    COstData* made[3] = { nullptr, nullptr, nullptr };
    try {
        ReaderForStep reader(loadDialogNifti());
        NiftiPipeHeader reply;
        char message[256] = {};
        try {
            (*reader).SendRequest(record.path, message, sizeof message, 1, 2);
        } catch (const NiftiPipeError&) {
            throw StepFailure { "pipe error" };
        }
        (*reader).ReadHeader(reply);
        if (reply.error)
            throw StepFailure { reply.text };
        const std::uint64_t bytes = CheckedReplyBytes(*reader, reply, false);
        TakeReply(record, reply);
        if (record.rgb) {
            const char* suffix[3] = { ".r", ".g", ".b" };
            for (int c = 0; c < 3; ++c) {
                made[c] = space.NewData(&record.desc, (session.data_name + suffix[c]).c_str());
                // The converter was asked for the data along with the header, so giving up here
                // leaves an unread payload; ending it keeps that payload from a later request.
                if (!made[c] || !made[c]->GetBuffer()) {
                    (*reader).Terminate();
                    throw StepFailure { kAllocFailed };
                }
                made[c]->CopySpacing(record.desc);
            }
            std::vector<unsigned char> colour;
            try {
                colour.resize(bytes);
            } catch (const std::bad_alloc&) {
                (*reader).Terminate();
                throw StepFailure { kAllocFailed };
            }
            if ((*reader).ReadData(reply, colour.data(), bytes))
                throw StepFailure { reply.text };
            // The colour bytes lie interleaved: 12 bytes give 4 elements, and element 1 takes
            // bytes 3, 4 and 5 for red, green and blue.
            const std::uint64_t count = bytes / 3;
            unsigned char* to[3];
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<unsigned char*>(made[c]->GetBuffer());
            for (std::uint64_t i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    to[c][i] = colour[3 * i + c];
            // The session gets the arrays only once all three are filled.
            session.red = made[0];
            session.green = made[1];
            session.blue = made[2];
        } else {
            made[0] = space.NewData(&record.desc, session.data_name.c_str());
            if (!made[0] || !made[0]->GetBuffer()) {
                (*reader).Terminate();
                throw StepFailure { kAllocFailed };
            }
            if ((*reader).ReadData(reply, made[0]->GetBuffer(), bytes))
                throw StepFailure { reply.text };
            made[0]->CopySpacing(record.desc);
            session.target = made[0];
        }
    } catch (...) {
        // A failed read leaves no half-filled array behind.
        for (COstData* d : made)
            if (d)
                space.DelData(d);
        // Cleared together with the deletion so that the session holds no pointer to a deleted
        // array.
        session.target = session.red = session.green = session.blue = nullptr;
        record.failed = 1;
        // Rethrown to sort the failure by type after the common cleanup: a StepFailure brings its
        // own text, anything else is reported as a failed allocation.
        try {
            throw;
        } catch (const StepFailure& f) {
            record.status = f.text;
        } catch (...) {
            record.status = kAllocFailed;
        }
        return 0;
    }
    record.status = "read complete";
    return 1;
}

} // namespace qv
