// tessmar: reads NIfTI files for the program on request. Requests arrive on standard input,
// replies leave on standard output, diagnostics go to standard error (see README.md).

#include "tessmar/serve.h"

#include <csignal>

int main()
{
    // A reader that went away ends the loop through a failed write, not through a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return tessmar::ServeRequests(0, 1);
}
