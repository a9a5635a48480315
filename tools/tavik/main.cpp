// tavik: the command-line host of the control.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "control/gif89a3.h"
#include "line_editor.h"
#include "serve/app/serve_command.h"
#include "shell.h"
#include "tavik/version.h"

namespace {

const char kUsage[] =
    "usage: tavik COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  shell [--json] [FILE]   run statements from FILE, standard input or a terminal\n"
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
    "  serve ...               the web host: the cameras in a browser, streams for NVRs (tavik serve "
    "--help)\n"
    "                          'tavik JOB --help' explains each job\n"
    "  help                    this text; 'tavik shell --help' explains the statements\n"
    "\n"
    "Every job takes --help and --version; options as --opt VALUE or --opt=VALUE.\n"
    "Exit status: 0 done, 1 the operation failed, 2 a bad command line.\n";

const char kShellUsage[] =
    "usage: tavik shell [--json] [FILE]\n"
    "\n"
    "Runs one statement a line from FILE (or standard input) against a new control.\n"
    "From a file or a pipe every statement is checked before the first one runs; on a\n"
    "terminal each runs as it is entered, with line editing and history ('help' lists\n"
    "the statements, 'members [PATTERN]' the control's members; 'Password =' alone\n"
    "asks for the password without showing it).\n"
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
    "Exit status: 0 when every statement ran, 2 when the script does not check or FILE\n"
    "cannot be read.\n";

// Chooses where the statements come from: a terminal goes to RunInteractive, while a pipe, a
// redirected input or a named file goes to RunScript. All of them work on the one control created
// here, which lives until the run is over.
int RunShell(int argc, char** argv) {
  constexpr char kJob[] = "tavik shell";
  shell::Options options;
  std::vector<std::string> files;
  // The flag is written straight into options, so it needs no copying after the parse.
  std::vector<tools::Option> opts{{"--json", nullptr, &options.json}};
  // Passing &files lets the parser collect arguments that are not options; the count is checked
  // next.
  if (int rc = tools::ParseArgs(argc, argv, opts, kJob, kShellUsage, &files); rc != tools::kOk)
    return rc == tools::kHelpShown ? tools::kOk : rc;
  if (files.size() > 1) return tools::UsageError(kJob, "one FILE at most", kShellUsage);
  CGif89a3 control;
  // '-' names standard input, as is usual for command-line tools, and so behaves exactly like
  // giving no FILE, the terminal test included.
  if (files.empty() || files[0] == "-") {
    if (isatty(STDIN_FILENO)) {
      // The greeting goes to stderr so that stdout holds only what the statements print.
      std::fprintf(stderr, "tavik shell %s: statements run as entered; 'help' lists them, Ctrl-D ends\n",
                   std::string(tavik::Version()).c_str());
      shell::LineEditor editor("tavik");
      return shell::RunInteractive(control, editor, options, stdout, stderr);
    }
    return shell::RunScript(control, std::cin, options, stdout, stderr);
  }
  // A directory opens as a stream that reads nothing: say so instead. Pipes
  // (tavik shell <(...)) are read like files.
  std::error_code ec;
  // For a path that does not exist this gives false and sets ec instead of throwing; the open
  // below then fails and supplies the reason.
  const bool directory = std::filesystem::is_directory(files[0], ec);
  std::ifstream in;
  // Cleared so that a value left by an earlier call is not reported as the cause of this open.
  errno = 0;
  if (!directory) in.open(files[0]);
  if (!in.is_open()) {
    // The stream itself gives no reason, so errno is used: a missing file normally reads 'No such
    // file or directory'. If the failed open left errno at 0, EIO stands in, so the message does
    // not end in 'Success'.
    const std::string why = directory ? "it is a directory" : std::strerror(errno ? errno : EIO);
    std::fprintf(stderr, "tavik shell: cannot read %s: %s\n", files[0].c_str(), why.c_str());
    // An unreadable FILE takes the bad-command-line status, as the help text above promises,
    // because no statement has run.
    return tools::kUsage;
  }
  return shell::RunScript(control, in, options, stdout, stderr);
}

}  // namespace

// Picks the job by the first argument and returns the job's result as the exit status. Only
// --version and the help words are handled here; everything after the command name is left for the
// job to parse.
int main(int argc, char** argv) {
  // The argc test must come first: with no arguments argv[1] is a null pointer, which strcmp may
  // not be given. The help test below relies on the same order.
  if (argc >= 2 && !std::strcmp(argv[1], "--version")) {
    tools::PrintVersion("tavik");
    return 0;
  }
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") ||
      !std::strcmp(argv[1], "-h")) {
    // Help that was asked for is a result and goes to stdout with status 0; a call without a
    // command is a mistake, so the same text goes to stderr with status 2.
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string cmd = argv[1];
  // Each job gets the arguments shifted by one, so the command name sits where a program name
  // would. 'tavik io --json' has argc 3 and reaches RunIoCommand as argc 2 with argv {"io",
  // "--json"}. A new command needs a line here and one in kUsage.
  if (cmd == "shell") return RunShell(argc - 1, argv + 1);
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
  if (cmd == "serve") return serve::RunServeCommand(argc - 1, argv + 1);
  // Names are matched exactly, without abbreviations or case folding, so 'IO' or 'snap' ends here.
  std::fprintf(stderr, "tavik: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return 2;
}
