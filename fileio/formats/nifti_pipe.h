#pragma once
// NiftiPipeReader: the NIfTI converter tessmar as a child process (child_process.h) and the
// byte records exchanged with it over two pipes. Requests go to the converter's standard
// input, replies come from its standard output; its standard error has a pipe of its own whose
// lines go to the history, so that no diagnostic can land inside a reply.
//
// Every failure of the protocol ends the converter and is reported through the header
// record's error and text; the reader's pipes stay until Stop, so later requests to the
// same reader fail too.

#include "fileio/formats/child_process.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr std::uint32_t kNiftiRequestMagic = 0x5dad2f32u;
inline constexpr std::uint32_t kNiftiHeaderMagic = 0x3fff2d85u;
inline constexpr std::uint32_t kNiftiDataMagic = 0x363dc24au;

// The request head; the path's bytes follow it (no terminator).
struct NiftiPipeRequest {
    std::uint32_t magic;
    std::int32_t command; // 1 read a file, 0 stop
    std::int32_t mode; // 0 header, 1 header and the first x-y plane, 2 header and data
    std::int32_t path_length;
};
static_assert(sizeof(NiftiPipeRequest) == 16);

// The header reply, 328 bytes, read as it lies in the pipe (this is a little-endian build).
struct NiftiPipeHeader {
    std::uint32_t magic = 0;
    std::int32_t res[6] = { 0, 0, 0, 0, 0, 0 };
    float spacing[6] = { 1, 1, 1, 1, 1, 1 };
    std::int32_t type = -1;
    std::int32_t unused = 0;
    std::int32_t data_bytes = 0;
    std::int32_t rgb = 0;
    std::int32_t error = 0;
    char text[256] = {};

    // Sets error and the text (cut to 255 bytes).
    void Fail(const std::string& message);
};
static_assert(sizeof(NiftiPipeHeader) == 328);

// A failure raised by the reader; what() is the text the steps show.
using NiftiPipeError = ChildProcessError;

// How long a wait lasts: a poll every pollMs once nothing new arrived, "pipe timeout" after
// idlePolls polls in a row without new bytes.
using NiftiPipeLimits = ChildWaitLimits;

// The converter's default program path (the program folder's files/nifti/tessmar).
std::string DefaultNiftiConverter();

class NiftiPipeReader {
public:
    NiftiPipeReader();
    ~NiftiPipeReader(); // stops the converter when still running
    NiftiPipeReader(const NiftiPipeReader&) = delete;
    NiftiPipeReader& operator=(const NiftiPipeReader&) = delete;

    // The converter's program: the program folder's files/nifti/tessmar when empty.
    std::string program;
    // The program that Start runs.
    std::string Program() const { return program.empty() ? DefaultNiftiConverter() : program; }
    NiftiPipeLimits limits;

    // Creates the pipes and starts the converter. On failure the message goes into message
    // (length bytes with its terminator) and NiftiPipeError("pipe error") is raised.
    void Start(char* message, std::size_t length);
    // Sends the stop record, closes the pipes and reaps the converter (a converter that does
    // not end within a moment is killed).
    void Stop();
    // Sends one request. A failed write puts "WriteFile(file_path) error" into message;
    // every failure ends the converter and raises NiftiPipeError("pipe error").
    void SendRequest(const std::string& path, char* message, std::size_t length, int command,
        int mode);
    // Reads a header reply into record and checks its magic; a failure ends the converter and
    // sets the record's error and text.
    void ReadHeader(NiftiPipeHeader& record);
    // Reads a data reply: its magic, then exactly bufferBytes bytes into buffer, which must
    // be what the header's data bytes give. 0 on success; 1 on failure (converter ended,
    // record's error and text set).
    int ReadData(NiftiPipeHeader& record, void* buffer, std::uint64_t bufferBytes);
    // Returns when at least bytes bytes wait in the reply pipe; raises "reader error exit",
    // "pipe peek error" or "pipe timeout".
    void WaitForData(std::size_t bytes);
    // Ends the converter (its handles stay until Stop).
    void Terminate();

    bool Running() const { return child_.Running(); }
    pid_t Pid() const { return child_.Pid(); }

private:
    ChildProcess child_;
};

} // namespace qv
