// The tavik serve program as a person runs it: its messages for a bad
// configuration, its start and its clean stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "serve/auth/password_hash.h"
#include "serve/tests/http_client.h"

namespace servetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs tavik with `args`; `stdin_text` on its standard input.
Outcome RunTavik(const std::string& args, const std::string& stdin_text = "") {
  // The process id keeps test programs that run at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("serve-program-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // command reads it.
  std::ofstream(dir / "in") << stdin_text;
  // The arguments reach a shell unquoted, which splits them at spaces.
  std::string cmd = std::string(TAVIK_BIN) + " " + args + " <" + (dir / "in").string() + " >" +
                    (dir / "out").string() + " 2>" + (dir / "err").string();
  int rc = std::system(cmd.c_str());
  Outcome o;
  // Stays -1 when the shell itself was ended by a signal.
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  o.out = slurp(dir / "out");
  o.err = slurp(dir / "err");
  fs::remove_all(dir);
  return o;
}

fs::path WriteFile(const std::string& name, const std::string& text) {
  // The name comes last, so a message with the full path still contains "syntax.toml:4: ".
  fs::path p = fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
  std::ofstream(p) << text;
  return p;
}

TEST(ServeProgram, BadConfigurationsAreRefusedNamingFileLineAndKey) {
  const std::string user =
      "[[server.user]]\nname = \"a\"\npassword_hash = \"" + serve::auth::HashPassword("pw") + "\"\n";
  struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"syntax.toml", user + "[[camera]\n", "syntax.toml:4: "},
      {"range.toml", user + "[[camera]]\nid = \"a\"\nhost = \"h:1\"\nrotate = 400\n",
       "range.toml:7: camera[1].rotate: must be from 0 to 359 (is 400)"},
      {"dup.toml", user + "[[camera]]\nid = \"a\"\nhost = \"h\"\n[[camera]]\nid = \"a\"\nhost = \"h\"\n",
       "dup.toml:8: camera[2].id: camera 'a' is already defined"},
      {"unknown.toml", user + "[server]\nlisen = \"127.0.0.1:1\"\n",
       "unknown.toml:5: server.lisen: unknown key"},
  };
  for (auto& c : cases) {
    fs::path p = WriteFile(c.name, c.text);
    Outcome o = RunTavik("serve --config " + p.string());
    EXPECT_EQ(o.status, 2) << c.name;
    EXPECT_NE(o.err.find(std::string("tavik serve: ") + p.parent_path().string()), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
    fs::remove(p);
  }
  Outcome missing = RunTavik("serve --config /nonexistent/serve.toml");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/serve.toml: cannot read the configuration: No such file"),
            std::string::npos)
      << missing.err;
  // Leaving out the configuration or giving an unknown option ends with the same status as a bad
  // file.
  EXPECT_EQ(RunTavik("serve").status, 2);
  EXPECT_EQ(RunTavik("serve --frobnicate").status, 2);
}

TEST(ServeProgram, HashesAPasswordFromStandardInput) {
  Outcome o = RunTavik("serve --hash-password", "correct horse\n");
  EXPECT_EQ(o.status, 0) << o.err;
  // The hash is the first line printed. It must verify without the newline that ended the input,
  // so that newline is not part of the password.
  std::string hash = o.out.substr(0, o.out.find('\n'));
  EXPECT_TRUE(serve::auth::VerifyPassword(hash, "correct horse")) << o.out;
  EXPECT_EQ(RunTavik("serve --hash-password", "").status, 2);
}

TEST(ServeProgram, StartsPrintsItsAddressAndStopsCleanlyOnSigterm) {
  const std::string text =
      "[server]\nlisten = \"127.0.0.1:0\"\n[[server.user]]\nname = \"a\"\npassword_hash = \"" +
      serve::auth::HashPassword("pw") + "\"\n";
  fs::path conf = WriteFile("ok.toml", text);
  // Created before the fork, because the child opens it without O_CREAT.
  fs::path out = WriteFile("ok.out", "");
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_TRUNC);
    dup2(fd, 1);
    execl(TAVIK_BIN, TAVIK_BIN, "serve", "--config", conf.c_str(), "-q", nullptr);
    // Reached only if execl fails. _exit ends the child at once, so it does not go on running the
    // tests as a second copy.
    _exit(127);
  }
  // The match points into text_out, so text_out lives outside the loop and is not changed after a
  // match.
  std::smatch m;
  std::string text_out;
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(out);
    text_out.assign(std::istreambuf_iterator<char>(in), {});
    if (std::regex_search(text_out, m, std::regex("http://127\\.0\\.0\\.1:(\\d+)/"))) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(m.empty()) << "no address printed: " << text_out;
  uint16_t port = uint16_t(std::stoi(m[1]));
  EXPECT_EQ(Fetch(port, "GET", "/healthz").status, 200);
  EXPECT_EQ(Fetch(port, "GET", "/api/me", {{"Authorization", BasicAuth("a", "pw")}}).status, 200);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // WIFEXITED is false for a process that the signal killed, so the program has to handle SIGTERM
  // and exit with 0 itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fs::remove(conf);
  fs::remove(out);
}

}  // namespace
}  // namespace servetest
