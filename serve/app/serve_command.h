// `tavik serve`: the web host's command line (tools/tavik calls it).
#pragma once

namespace serve {

// argv[0] is "serve". Returns the process's exit code: 0 after a clean stop
// (SIGINT/SIGTERM), 1 when it cannot start, 2 for a bad command line or
// configuration.
int RunServeCommand(int argc, char** argv);

}  // namespace serve
