/*
 * Tests the parser, the script and interactive runners, the secret-name helpers and the message
 * tally. Script tests go through RunText, which gives each run a new control and captures both
 * output streams as strings; the interactive test feeds its lines through a LineSource of its own.
 * The search test runs in a forked child, because it changes the network namespace of its process.
 * Expected texts are compared literally, so a change to the shell's wording or spacing shows up
 * here.
 */
#include "shell.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "control/gif89a3.h"
#include "line_editor.h"
#include "message_tally.h"
#include "shell_help.h"
#include "shell_parser.h"

namespace {

struct ScriptRun {
  int code;
  std::string out, err;
};

// The memstream buffers are complete only after fclose, and they belong to the caller: the strings
// copy them first, then free releases them.
ScriptRun RunText(const std::string& script, bool json = true) {
  CGif89a3 control;
  std::istringstream in(script);
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  size_t out_len = 0, err_len = 0;
  std::FILE* out = open_memstream(&out_buf, &out_len);
  std::FILE* err = open_memstream(&err_buf, &err_len);
  int code = shell::RunScript(control, in, shell::Options{json}, out, err);
  std::fclose(out);
  std::fclose(err);
  ScriptRun r{code, out_buf, err_buf};
  free(out_buf);
  free(err_buf);
  return r;
}

}  // namespace

TEST(ShellParser, Literals) {
  auto st = std::get<shell::Statement>(shell::ParseLine(R"(Attachments 0x10 = "a\"b\\c\r\n")", 1));
  // 0x10 is read as hex, so the one argument is 16; the text after '=' goes to value and not to
  // args.
  ASSERT_EQ(st.args.size(), 1u);
  EXPECT_EQ(std::get<int64_t>(st.args[0]), 16);
  EXPECT_EQ(std::get<std::string>(*st.value), "a\"b\\c\r\n");
  st = std::get<shell::Statement>(shell::ParseLine("SetConfigValue \"SysName\" -12", 1));
  EXPECT_EQ(std::get<int64_t>(st.args[1]), -12);
  st = std::get<shell::Statement>(shell::ParseLine("X null true false 2.5  # note", 1));
  EXPECT_TRUE(std::holds_alternative<shell::NullLiteral>(st.args[0]));
  EXPECT_TRUE(std::get<bool>(st.args[1]));
  // Index 3 is the fourth literal, 2.5; the note after '#' adds no argument.
  EXPECT_DOUBLE_EQ(std::get<double>(st.args[3]), 2.5);
  EXPECT_EQ(std::get<shell::Statement>(shell::ParseLine("   # only a comment", 1)).kind,
            shell::StatementKind::kNone);
  // In order: no closing quote, nothing after '=', digits followed by letters, a word where an
  // integer belongs, no name before '=', and an escape that is not known.
  for (const char* bad : {"X \"open", "X = ", "X 12abc", "sleep soon", "= 5", "X \"a\\q\""})
    EXPECT_TRUE(std::holds_alternative<shell::ParseError>(shell::ParseLine(bad, 7))) << bad;
}

TEST(Shell, GetsPutsAndCallsWithJsonOutput) {
  ScriptRun r = RunText("RemotePort = 80\nRemotePort\nVersionInfo\nFoundDevServerStatus\nPlay\nsleep 1\n");
  // Play runs with no RemoteHost set, and only the exit code is checked, not its HRESULT.
  EXPECT_EQ(r.code, 0) << r.err;
  // A put reports a null retval; the get that follows reports 80, which shows the value was
  // stored.
  EXPECT_NE(r.out.find("{\"member\": \"RemotePort\", \"hr\": 0, \"retval\": null, \"out\": {}}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"member\": \"RemotePort\", \"hr\": 0, \"retval\": 80, \"out\": {}}"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"member\": \"VersionInfo\""), std::string::npos);
}

TEST(Shell, ChecksTheWholeScriptBeforeRunning) {
  // The first line would change nothing visible; the error on line 3 stops
  // everything before it runs.
  ScriptRun r = RunText("RemotePort = 81\n# fine\nNoSuchMember\nTimeout 1 2 3\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("line 3: unknown member 'NoSuchMember'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 4:"), std::string::npos) << r.err;
}

TEST(Shell, ReadableOutputAndHresults) {
  ScriptRun r = RunText("Timeout = 20\nTimeout\ntest\n", false);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Timeout = 20 -> ok\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Timeout -> 20\n"), std::string::npos) << r.out;
}

// A search names itself on standard error while it runs; standard output
// keeps only the results. Run in a network namespace of its own whose only
// interface (loopback) is down, so the search has no address to search from
// and nothing can leave (needs root).
TEST(Shell, SearchSaysSoOnStandardError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // 77 is the child's signal that it could not get a namespace; the parent turns it into a skip
    // instead of a failure.
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    ScriptRun r = RunText("Timeout\nSearchCameraMulticast\n");
    // A NUL separates the two streams so that one pipe can carry both; the parent cuts at the
    // first one.
    std::string both = r.err + '\0' + r.out;
    ssize_t n = write(fds[1], both.data(), both.size());
    // _exit leaves without flushing the stdio buffers copied from the parent or running the test
    // program's exit handlers. A short write gives 3, which fails the status check.
    _exit(n == ssize_t(both.size()) ? r.code : 3);
  }
  // The parent must close its own write end, or the read loop would never see the end of input.
  close(fds[1]);
  std::string got;
  char buf[4096];
  // Drains the pipe before waitpid, so a child with more output than the pipe holds cannot block
  // while the parent waits for it.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of its own (needs root)";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const size_t cut = got.find('\0');
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(got.substr(0, cut), "tavik shell: line 2: SearchCameraMulticast: searching done\n");
  const std::string out = got.substr(cut + 1);
  EXPECT_NE(out.find("\"member\": \"SearchCameraMulticast\", \"hr\": 0, \"retval\": 0"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("searching"), std::string::npos) << out;
}

namespace {

// Hands out a fixed list of lines, then reports the end of input. taken() tells how many the shell
// asked for and got, which shows where it stopped reading.
class Lines : public shell::LineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Next(std::string* line) override {
    if (next_ >= lines_.size()) return false;
    *line = lines_[next_++];
    return true;
  }
  size_t taken() const { return next_; }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace

// At a terminal each statement runs when it is entered: a bad one is
// reported and the session goes on.
TEST(ShellInteractive, RunsEachStatementAsEntered) {
  CGif89a3 control;
  Lines lines({"RemotePort = 80", "NoSuchMember", "RemotePort", "members remotep", "members Nothing*Like",
               "Password = \"hunter2\"", "Password", "quit", "RemotePort = 81"});
  char *out_buf = nullptr, *err_buf = nullptr;
  size_t out_len = 0, err_len = 0;
  std::FILE* out = open_memstream(&out_buf, &out_len);
  std::FILE* err = open_memstream(&err_buf, &err_len);
  EXPECT_EQ(shell::RunInteractive(control, lines, shell::Options{}, out, err), 0);
  std::fclose(out);
  std::fclose(err);
  const std::string o = out_buf, e = err_buf;
  free(out_buf);
  free(err_buf);
  // The number counts entered lines, and this is the whole error output, so the other lines must
  // raise no complaint.
  EXPECT_EQ(e, "tavik shell: line 2: unknown member 'NoSuchMember'\n");
  const size_t put = o.find("RemotePort = 80 -> ok\n"), get = o.find("RemotePort -> 80\n");
  ASSERT_NE(put, std::string::npos) << o;
  EXPECT_GT(get, put) << o;
  // The lowercase part "remotep" finds both entries of RemotePort, the get before the put. The gap
  // comes from the name column being padded to 26 characters.
  EXPECT_NE(
      o.find("  RemotePort                 get -> LONG\n  RemotePort                 put = LONG value\n"),
      std::string::npos)
      << o;
  EXPECT_NE(o.find("no member matches 'Nothing*Like'"), std::string::npos) << o;
  // What was typed for the password is not shown again; the member's own
  // answer is what it is.
  EXPECT_NE(o.find("Password = \"********\" -> ok\n"), std::string::npos) << o;
  EXPECT_EQ(o.find("Password = \"hunter2\""), std::string::npos) << o;
  // quit is the eighth of nine lines.
  EXPECT_EQ(lines.taken(), 8u);  // nothing read after quit
  LONG port = 0;
  control.get_RemotePort(&port);
  // Would be 81 if the line after quit had run.
  EXPECT_EQ(port, 80);
}

TEST(ShellInteractive, AskedSecretsBecomeLiteralsThatParseBack) {
  // A line that ends at '=' yields its member name, blanks trimmed. A value already given, a
  // missing '=', a missing name or an index argument yields an empty string.
  EXPECT_EQ(shell::AsksForValue("Password ="), "Password");
  EXPECT_EQ(shell::AsksForValue("  SendMailPWD  =  "), "SendMailPWD");
  for (const char* no : {"Password = \"x\"", "Password", "= 5", "", "Attachments 0 ="})
    EXPECT_EQ(shell::AsksForValue(no), "") << no;
  // Quoting and parsing must be inverses, also for characters that need an escape. The empty text
  // must come back as an empty string, not as null.
  for (const std::string text : {"plain", "quo\"te", "back\\slash", "line\nend\r", ""}) {
    auto st = std::get<shell::Statement>(shell::ParseLine("Password = " + shell::QuoteLiteral(text), 1));
    EXPECT_EQ(std::get<std::string>(*st.value), text);
  }
  // The first two match by part of the name in either case, the third only as a whole name.
  EXPECT_TRUE(shell::IsSecretMember("Password"));
  EXPECT_TRUE(shell::IsSecretMember("SendMailPWD"));
  EXPECT_TRUE(shell::IsSecretMember("DeviceSerialNo"));
  EXPECT_FALSE(shell::IsSecretMember("RemotePort"));
}

// A wait-message statement takes a message that arrived before it; what the
// shell keeps for that is one count per message number, however many came.
TEST(Shell, MessagesWaitingForAStatementCostACountEach) {
  shell::MessageTally t;
  for (int i = 0; i < 1000000; ++i) t.Arrived(1025);
  t.Arrived(1026);
  // A million arrivals of 1025 and one of 1026 make two entries.
  EXPECT_EQ(t.numbers(), 2u);
  EXPECT_TRUE(t.Take(1026));
  // Each Take uses up one arrival, so the second finds none; 1027 never arrived at all.
  EXPECT_FALSE(t.Take(1026));
  EXPECT_FALSE(t.Take(1027));
  int taken = 0;
  while (t.Take(1025)) ++taken;
  EXPECT_EQ(taken, 1000000);
  // A number whose count has run out is dropped, so the tally is empty again.
  EXPECT_EQ(t.numbers(), 0u);
}
