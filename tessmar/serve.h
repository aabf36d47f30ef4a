#pragma once
// tessmar's request loop: reads requests from one descriptor and writes the replies to
// another until a stop record, the end of the input, or a request that is out of step.

namespace tessmar {

// Returns the program's exit code: 0 after a stop record or the end of the input, 1 after a
// broken request (wrong magic, unknown command, a path length outside 1 .. PATH_MAX) or a
// failed write.
int ServeRequests(int in, int out);

} // namespace tessmar
