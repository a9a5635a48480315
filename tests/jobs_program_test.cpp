// The programs as a script uses them: tavik's job dispatch and its view job
// (which runs the tavik-view program beside it), and tavik-camsim's 4XX
// camera option.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"

namespace {

// Standard output and exit status of a shell command line.
std::pair<std::string, int> Shell(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  // -1 stands for a shell that could not be started and, below, for one ended by a signal; no real
  // exit status is negative.
  if (!p) return {"", -1};
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(JobsProgram, DispatchesJobsAndRunsTheViewerBesideIt) {
  const std::string tavik = TAVIK_BIN;
  auto [view, view_rc] = Shell(tavik + " view --help");
  EXPECT_EQ(view_rc, 0);
  // The usage text names tavik-view, not tavik, which shows that the view job handed over to the
  // other program.
  EXPECT_EQ(view.rfind("usage: tavik-view ", 0), 0u) << view;
  EXPECT_EQ(Shell(tavik + " probe 2>/dev/null").second, 2);
  EXPECT_EQ(Shell(tavik + " no-such-job 2>/dev/null").second, 2);
  auto [help, help_rc] = Shell(tavik + " help");
  EXPECT_EQ(help_rc, 0);
  // Each name must begin a line after two spaces and be followed by one, so "view" or "time"
  // inside a description does not count.
  for (const char* job :
       {"probe", "search", "set-address", "io", "time", "snapshot", "record", "mail", "view"})
    EXPECT_NE(help.find(std::string("\n  ") + job + " "), std::string::npos) << job;
}

TEST(JobsProgram, CamsimRunsTheFamily4xxCameraWhenAsked) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // Port 0 lets the system choose a free port; the number is then read from the program's second
    // line.
    execl(TAVIK_CAMSIM_BIN, TAVIK_CAMSIM_BIN, "--size", "64x48", "--family4xx-port", "0", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::FILE* out = fdopen(fds[0], "r");
  std::vector<std::string> lines;
  char buf[256];
  // The count is tested before fgets. A fourth read could block, because the program keeps running
  // with its output open.
  for (int i = 0; i < 3 && std::fgets(buf, sizeof buf, out); ++i) lines.emplace_back(buf);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("camsim: http 127.0.0.1:", 0), 0u) << lines[0];
  // Asserted, unlike the lines around it, because the port is parsed from this text.
  ASSERT_EQ(lines[1].rfind("camsim: 4xx-frames 127.0.0.1:", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("camsim: 4xx-web 127.0.0.1:", 0), 0u) << lines[2];

  CGif89a3 c;
  c.conn.m_sHostName.set("127.0.0.1");
  c.f4xx.Qrb4xxIPort = std::stoi(lines[1].substr(lines[1].rfind(':') + 1));
  BSTR v = nullptr;
  EXPECT_EQ(c.GetQ4xxValue(1, &v), S_OK);  // the generic query: the camera's version text
  EXPECT_EQ(com::BstrToAnsi(v), "1.02b");
  // The text returned through v belongs to the caller, who has to free it.
  SysFreeString(v);

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::fclose(out);
  // Exit status 0 shows that the program handles SIGTERM and ends in order, not that the signal
  // killed it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The bash completion offers the jobs, and each job's options as its --help
// lists them.
TEST(JobsProgram, BashCompletionOffersJobsAndTheirOptions) {
  if (system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const std::string tavik = TAVIK_BIN;
  // Plays the part of the shell: it sets the words and the index of the one being completed, calls
  // _tavik and prints the offers one per line. Indexes start at 0 with the program, so in "tavik
  // sn" the word to complete is 1.
  auto complete = [&](const std::string& words, int cword) {
    return Shell("bash -c 'source " TAVIK_COMPLETION "; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                 std::to_string(cword) + "; _tavik; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
  };
  EXPECT_EQ(complete(tavik + " sn", 1).first, "snapshot\n");
  EXPECT_EQ(complete(tavik + " s", 1).first, "shell\nsearch\nset-address\nsnapshot\n");
  const std::string opts = complete(tavik + " snapshot --r", 2).first;
  EXPECT_EQ(opts, "--raw\n--rotate\n") << opts;
  // Word 3 is the value after --kbps, so the offers are that option's values, not further options.
  EXPECT_EQ(complete(tavik + " record --kbps 4", 3).first, "400\n");
  // The option and its value, words 2 and 3, must be passed over for word 4 to be seen as the
  // action of users.
  EXPECT_EQ(complete(tavik + " users --host h l", 4).first, "list\n");
}

}  // namespace
