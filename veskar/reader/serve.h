#pragma once
// The request loop of veskar_reader: reads requests from one descriptor and writes the
// replies to another (reader_protocol.h) until a stop record, the end of the input, or a
// request that is out of step.

namespace qv::veskar::reader {

// The program's exit code: 0 after a stop record or the end of the input, 1 after a broken
// request (wrong magic, unknown command, a path length outside 1 .. PATH_MAX).
int serve(int in, int out);

} // namespace qv::veskar::reader
