/*
 * Drives the NIfTI converter as a child process through fixed binary records: a request goes out,
 * a header reply comes back, and a data reply follows when the mode asked for one. Calls must keep
 * that order (Start, SendRequest, ReadHeader, ReadData), because replies are read in sequence from
 * one stream. Start and SendRequest fail by exception, with the detail in the caller's message
 * buffer; ReadHeader and ReadData catch everything and put the failure into the header record. A
 * failed read ends the converter, since the position in the stream is then unknown.
 */
#include "fileio/formats/nifti_pipe.h"

#include "core/host.h"
#include "core/ready_pages.h"

#include <bit>
#include <climits>
#include <cstdio>

namespace qv {

static_assert(std::endian::native == std::endian::little, "the pipe records are little-endian");

namespace {

void CopyMessage(char* message, std::size_t length, const std::string& text)
{
    // A null buffer or zero length means the caller wants no text; longer text is cut to length -
    // 1 characters and terminated.
    if (message && length)
        std::snprintf(message, length, "%s", text.c_str());
}

constexpr NiftiPipeRequest kStopRecord = { kNiftiRequestMagic, 0, 0, 0 };

} // namespace

void NiftiPipeHeader::Fail(const std::string& message)
{
    error = 1;
    std::snprintf(text, sizeof text, "%s", message.c_str());
}

std::string DefaultNiftiConverter()
{
    return host().appPath(Host::Path::ProgramFolder) + "/files/nifti/tessmar";
}

NiftiPipeReader::NiftiPipeReader()
{
    child_.errorPrefix = "tessmar: ";
}

NiftiPipeReader::~NiftiPipeReader()
{
    // Terminate leaves the pipes open, so a converter that has already ended can still need Stop.
    if (child_.Running() || child_.HasPipes())
        Stop();
}

void NiftiPipeReader::Start(char* message, std::size_t length)
{
    if (child_.Running())
        Stop();
    const std::string path = Program();
    try {
        child_.Start(path, {});
    } catch (const ChildProcessError& e) {
        CopyMessage(message, length, e.what());
        throw NiftiPipeError("pipe error");
    }
}

void NiftiPipeReader::Terminate()
{
    child_.Terminate();
}

void NiftiPipeReader::Stop()
{
    child_.Stop(&kStopRecord, sizeof kStopRecord);
}

void NiftiPipeReader::SendRequest(
    const std::string& path, char* message, std::size_t length, int command, int mode)
{
    if (!child_.Running()) {
        CopyMessage(message, length, "WriteFile(file_path) error");
        throw NiftiPipeError("pipe error");
    }
    // This bound also keeps the cast of the size to the 32-bit path_length from losing bits.
    if (path.size() > PATH_MAX) {
        CopyMessage(message, length, "file path too long");
        throw NiftiPipeError("pipe error");
    }
    const NiftiPipeRequest head = { kNiftiRequestMagic, command, mode,
        static_cast<std::int32_t>(path.size()) };
    // Head and path go out in one Write: for "/tmp/a.nii" that is 16 + 10 = 26 bytes.
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += path;
    if (!child_.Write(bytes.data(), bytes.size())) {
        CopyMessage(message, length, "WriteFile(file_path) error");
        Terminate();
        throw NiftiPipeError("pipe error");
    }
}

void NiftiPipeReader::WaitForData(std::size_t bytes)
{
    child_.WaitForData(bytes, limits);
}

void NiftiPipeReader::ReadHeader(NiftiPipeHeader& record)
{
    try {
        // Read into a local first, so that on failure record keeps its sizes and type and only its
        // error and text change.
        NiftiPipeHeader reply;
        child_.ReadExactly(&reply, sizeof reply, "pipe read error", limits);
        if (reply.magic != kNiftiHeaderMagic)
            throw NiftiPipeError("pipe magic number error");
        reply.text[sizeof reply.text - 1] = 0; // the converter's text is outside input
        record = reply;
    } catch (const NiftiPipeError& e) {
        Terminate();
        record.Fail(e.what());
    } catch (...) {
        Terminate();
        record.Fail("NiftiPipeReader::ReadHeader() error");
    }
}

int NiftiPipeReader::ReadData(NiftiPipeHeader& record, void* buffer, std::uint64_t bufferBytes)
{
    try {
        // The reply's byte count is outside input: it must be what the caller computed from
        // the reply's sizes and type before a byte goes into the buffer.
        if (record.data_bytes < 0 || static_cast<std::uint64_t>(record.data_bytes) != bufferBytes)
            throw NiftiPipeError("pipe data size error");
        std::uint32_t magic = 0;
        child_.ReadExactly(&magic, sizeof magic, "read error", limits);
        if (magic != kNiftiDataMagic)
            throw NiftiPipeError("pipe magic number error");
        readyPages(buffer, bufferBytes);
        child_.ReadExactly(buffer, static_cast<std::size_t>(bufferBytes), "read error", limits);
        return 0;
    } catch (const NiftiPipeError& e) {
        Terminate();
        record.Fail(e.what());
    } catch (...) {
        Terminate();
        record.Fail("NiftiPipeReader::ReadData() error");
    }
    return 1;
}

} // namespace qv
