/*
 * Writes the bytes to a temporary file and takes it through the header step and, if that answers
 * 1, the data step of one open type. Results are not checked; what counts is that the readers get
 * through the input. The file is removed at the end, even if writing it failed.
 */
#include "tests/fileio/fuzz/scanner_input.h"

#include "core/data_space.h"
#include "core/ost_data.h"
#include "fileio/formats/binary_text.h"
#include "fileio/formats/load_session.h"
#include "fileio/formats/open_types.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::test {

void RunScannerInput(int openType, const std::uint8_t* data, std::size_t size)
{
    char path[] = "/tmp/qv_scanner_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return;
    // An empty input skips the write and is still read, as an empty file.
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        CDataSpace space;
        ScopedGlobalDataSpace scope(space);
        space.InitReservedData();
        OpenFileInfo record;
        record.path = path;
        record.name = FileNameOfPath(path);
        COpen options;
        options.preview = 1;
        options.baselines[0] = 0;
        options.baselines[2] = 1;
        COstData preview;
        HeaderContext context { options, openType };
        context.preview = &preview;
        if (RunHeaderStep(openType, context, record) == 1) {
            preview.FreeData();
            // Only data steps of a sane size run (the fuzzer's memory is limited).
            std::uint64_t bytes = record.desc.GetCount();
            // Zero and counts from 16,777,216 up end here, before a session is made.
            if (bytes > 0 && bytes < (std::uint64_t { 1 } << 24)) {
                LoadSession session(openType, &record, 1);
                session.data_name = "fuzz";
                if (const OpenTypeRow* row = FindOpenType(openType); row && row->data)
                    row->data(session, record);
            }
        }
        preview.FreeData();
    }
    std::remove(path);
}

} // namespace qv::test
