#pragma once
// The shell started with the program's own link between the views and the tools, for fixtures
// that start only some of the tools (the whole program installs the link through its wiring).
// The link is installed before the shell starts and stays until the shell has stopped and
// closed its windows.

#include "app/program_wiring.h"
#include "tests/shell/shell_fixture.h"
#include "views/tool_hooks.h"

namespace qv::test {

struct ProgramLinkScope {
    qv::views::ScopedToolLink scope { qv::ProgramToolLink() };
};

class ProgramShellFixture : private ProgramLinkScope, public ShellFixture { };

} // namespace qv::test
