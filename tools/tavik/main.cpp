// tavik: the command-line host of the control.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "commands.h"
#include "control/gif89a3.h"
#include "shell.h"

namespace {

const char kUsage[] =
    "usage: tavik COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  shell [--json] [FILE]   run script statements from FILE or standard input\n"
    "  config ...              read a camera's configuration, set values by name (tavik config --help)\n"
    "  users ...               list, add and delete a camera's accounts (tavik users --help)\n"
    "  probe ...               a camera's access mode, port and device record\n"
    "  search ...              find the cameras on the local network (broadcast, multicast)\n"
    "  set-address ...         give a camera, named by its MAC, a new address\n"
    "  io ...                  read inputs, outputs and clock; switch the outputs\n"
    "  time ...                read or set the camera's clock\n"
    "  snapshot ...            one picture of the live video to a JPEG file\n"
    "  record ...              record the live video to an AVI file\n"
    "  mail ...                send an e-mail with an attached file\n"
    "  view ...                the live viewer window (runs tavik-view)\n"
    "  register ...            register or unregister the control in the registry store\n"
    "                          'tavik JOB --help' explains each job\n"
    "  help                    this text; 'tavik shell --help' explains the statements\n";

const char kShellUsage[] =
    "usage: tavik shell [--json] [FILE]\n"
    "\n"
    "Runs one statement a line from FILE (or standard input) against a new control.\n"
    "Every statement is checked before the first one runs.\n"
    "\n"
    "  Name                  get a property, or call a method without in-parameters\n"
    "  Name = VALUE          put a property\n"
    "  Name ARG ...          call a method with its in-parameters in order; also an\n"
    "                        indexed get (Attachments 0)\n"
    "  Name ARG ... = VALUE  indexed put\n"
    "  sleep MS              pause; posted messages go on printing\n"
    "  wait-message MSG MS   pause until message MSG (e.g. 1026) arrives, at most MS\n"
    "  save-picture \"FILE\"   write the last received picture's bytes to FILE\n"
    "  # comment\n"
    "\n"
    "Literals: 42, -7, 0x1F, 2.5, \"text\" (escapes \\\" \\\\ \\r \\n), null, true, false.\n"
    "With --json each statement prints {\"member\", \"hr\", \"retval\", \"out\"}; messages posted\n"
    "to the shell's window print as {\"message\", \"wParam\", \"lParam\"}.\n"
    "Exit status: 0 when every statement ran, 2 when the script does not check.\n";

int RunShell(int argc, char** argv) {
  shell::Options options;
  const char* file = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--json")) {
      options.json = true;
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kShellUsage, stdout);
      return 0;
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      std::fprintf(stderr, "tavik shell: unknown option '%s'\n%s", argv[i], kShellUsage);
      return 2;
    }
  }
  CGif89a3 control;
  if (!file || !std::strcmp(file, "-")) return shell::RunScript(control, std::cin, options, stdout, stderr);
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "tavik shell: cannot open '%s'\n", file);
    return 2;
  }
  return shell::RunScript(control, in, options, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string cmd = argv[1];
  if (cmd == "shell") return RunShell(argc - 2, argv + 2);
  if (cmd == "config") return RunConfigCommand(argc - 1, argv + 1);
  if (cmd == "users") return RunUsersCommand(argc - 1, argv + 1);
  if (cmd == "probe") return RunProbeCommand(argc - 1, argv + 1);
  if (cmd == "search") return RunSearchCommand(argc - 1, argv + 1);
  if (cmd == "set-address") return RunSetAddressCommand(argc - 1, argv + 1);
  if (cmd == "io") return RunIoCommand(argc - 1, argv + 1);
  if (cmd == "time") return RunTimeCommand(argc - 1, argv + 1);
  if (cmd == "snapshot") return RunSnapshotCommand(argc - 1, argv + 1);
  if (cmd == "record") return RunRecordCommand(argc - 1, argv + 1);
  if (cmd == "mail") return RunMailCommand(argc - 1, argv + 1);
  if (cmd == "view") return RunViewCommand(argc - 1, argv + 1);
  if (cmd == "register") return RunRegisterCommand(argc - 1, argv + 1);
  std::fprintf(stderr, "tavik: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return 2;
}
