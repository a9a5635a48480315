#include "serve/app/serve_command.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "serve/app/demo.h"
#include "serve/app/hash_password.h"
#include "serve/app/host_app.h"
#include "serve/config/config_error.h"
#include "serve/log/log.h"

namespace serve {
namespace {

const char kUsage[] =
    "usage: tavik serve --config FILE [-v | -q] [--listen HOST:PORT]\n"
    "       tavik serve --demo [-v | -q] [--listen HOST:PORT]\n"
    "       tavik serve --hash-password < password\n"
    "\n"
    "Serves the configured cameras over HTTP: a web page, every member of each\n"
    "camera's control, its events, and standard picture streams.\n"
    "\n"
    "  --config FILE     the TOML configuration ([server], [[server.user]], [[camera]])\n"
    "  --demo            two simulated cameras in this process and a login for this run\n"
    "  --listen H:P      listen there instead of the configured address (port 0: any free port)\n"
    "  --hash-password   read a password on standard input, print its hash for password_hash\n"
    "  -v, -q            log more (each request) or less (warnings only) on standard error\n"
    "\n"
    "Stop with SIGINT or SIGTERM. Exit status: 0 after a stop, 1 when it cannot start,\n"
    "2 for a bad command line or configuration.\n";

struct Args {
  std::string config;
  std::optional<std::string> listen;
  bool demo = false;
  bool hash_password = false;
  log::Level level = log::Level::kInfo;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "tavik serve: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Blocks the stop signals in every thread made after it, then waits for one.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a viewer gone mid-write is an error code, not a signal
  }
  int Wait() {
    int sig = 0;
    sigwait(&set_, &sig);
    return sig;
  }

 private:
  sigset_t set_;
};

}  // namespace

int RunServeCommand(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--config") {
      auto v = value("--config");
      if (!v) return Usage("--config needs a file");
      a.config = *v;
    } else if (arg.rfind("--config=", 0) == 0) {
      a.config = arg.substr(9);
    } else if (arg == "--listen") {
      auto v = value("--listen");
      if (!v) return Usage("--listen needs HOST:PORT");
      a.listen = *v;
    } else if (arg.rfind("--listen=", 0) == 0) {
      a.listen = arg.substr(9);
    } else if (arg == "--demo") {
      a.demo = true;
    } else if (arg == "--hash-password") {
      a.hash_password = true;
    } else if (arg == "-v" || arg == "--verbose") {
      a.level = log::Level::kDebug;
    } else if (arg == "-q" || arg == "--quiet") {
      a.level = log::Level::kWarn;
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }
  if (a.hash_password) return RunHashPassword(stdin, stdout, stderr);
  if (a.demo == !a.config.empty()) return Usage("give --config FILE or --demo");
  log::SetLevel(a.level);

  StopSignals signals;
  std::unique_ptr<DemoCameras> demo;
  Config config;
  try {
    if (a.demo) {
      demo = std::make_unique<DemoCameras>();
      config = demo->MakeConfig(a.listen.value_or("127.0.0.1:8480"));
    } else {
      config = LoadConfig(a.config);
      if (a.listen) config.server.listen = *a.listen;
    }
  } catch (const ConfigError& e) {
    std::fprintf(stderr, "tavik serve: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavik serve: %s\n", e.what());
    return 1;
  }

  std::unique_ptr<HostApp> app;
  try {
    app = std::make_unique<HostApp>(std::move(config));
    app->Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavik serve: %s\n", e.what());
    return 1;
  }
  auto ep = app->endpoint();
  std::string url = "http://" + ep.address().to_string() + ":" + std::to_string(ep.port()) + "/";
  if (demo) {
    std::printf(
        "tavik serve --demo: two simulated cameras (HTTP and TCP mode); the front door records its "
        "motion into %s (removed at exit)\n",
        demo->data_dir().c_str());
    std::printf("open %s and log in as demo / %s\n", url.c_str(), demo->password().c_str());
  } else {
    std::printf("tavik serve: %s\n", url.c_str());
  }
  std::fflush(stdout);
  int sig = signals.Wait();
  log::Info(std::string("stopping (") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + ")");
  app->Stop();
  app.reset();
  demo.reset();
  log::Info("stopped");
  return 0;
}

}  // namespace serve
