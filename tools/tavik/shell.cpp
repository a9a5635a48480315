/*
 * Runs shell statements against a control, either as a whole script or line by line. Check parses
 * a line and, for a member statement, has Resolve pick the member it names; the resulting Planned
 * goes to Runner::Run, which invokes the member, sleeps, waits for a message or saves a picture.
 * Meanwhile a MessagePump thread prints what arrives at the host window and tallies it for the
 * wait statements. The output written while a Runner lives is serialised by its out_mu_, and the
 * pump must stop before the windows go.
 */
#include "shell.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "control/dispatch.h"
#include "control/gif89a3.h"
#include "control/member_json.h"
#include "json_writer.h"
#include "message_tally.h"
#include "platform/com/bstr.h"
#include "platform/sys/clock.h"
#include "save_picture.h"
#include "shell_help.h"
#include "shell_parser.h"

namespace shell {
namespace {

using control::Kind;
using control::Member;

// member stays null for statements of other kinds than kMember; Run dereferences it only for
// kMember.
struct Planned {
  Statement st;
  const Member* member = nullptr;
};

// Picks the member a statement names, by the rules in shell_parser.h.
const Member* Resolve(const Statement& st, std::string* err) {
  // A name can have several entries that differ in kind or number of inputs, so the choice is made
  // by both.
  auto candidates = control::FindMembers(st.name);
  if (candidates.empty()) {
    *err = "unknown member '" + st.name + "'";
    return nullptr;
  }
  size_t n = st.args.size();
  auto find = [&](Kind k, size_t in) -> const Member* {
    for (const Member* m : candidates)
      if (m->kind == k && control::InCount(*m) == in) return m;
    return nullptr;
  };
  const Member* m = nullptr;
  // The assigned value counts as one more input: a statement with one argument and a value needs a
  // put that takes two.
  if (st.value) {
    m = find(Kind::kPut, n + 1);
    if (!m) *err = "'" + st.name + "' takes no value with " + std::to_string(n) + " argument(s)";
  } else if (n == 0) {
    // Without arguments a property read wins over a method of the same name; with arguments the
    // method is tried first.
    m = find(Kind::kGet, 0);
    if (!m) m = find(Kind::kMethod, 0);
  } else {
    m = find(Kind::kMethod, n);
    if (!m) m = find(Kind::kGet, n);
  }
  // The caller passes an empty err, so a text already there is the more exact message about a put
  // and is kept.
  if (!m && err->empty()) {
    std::string want;
    for (const Member* c : candidates) {
      size_t in = control::InCount(*c);
      if (c->kind == Kind::kPut)
        want += (want.empty() ? "" : ", ") + std::string("put with ") + std::to_string(in) + " value(s)";
      else
        want += (want.empty() ? "" : ", ") + std::to_string(in) + " argument(s)";
    }
    *err = "'" + st.name + "' does not take " + std::to_string(n) + " argument(s) (" + want + ")";
  }
  return m;
}

com::Variant ToVariant(const Literal& lit) {
  // Keeps the low 32 bits, so an unsigned value such as 4294967295 is passed as -1, the same bit
  // pattern.
  if (auto* i = std::get_if<int64_t>(&lit)) return com::Variant::I4(int32_t(uint32_t(uint64_t(*i))));
  if (auto* d = std::get_if<double>(&lit)) return com::Variant::R8(*d);
  if (auto* b = std::get_if<bool>(&lit)) return com::Variant::Bool(*b);
  if (auto* s = std::get_if<std::string>(&lit)) return com::Variant::Str(com::Utf8ToUtf16(*s));
  return com::Variant::NullStr();
}

// Text for echoing a statement. Strings are quoted as JSON, and to_string gives doubles six
// decimals, so 2.5 shows as 2.500000.
std::string LiteralText(const Literal& lit) {
  if (auto* i = std::get_if<int64_t>(&lit)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&lit)) return std::to_string(*d);
  if (auto* b = std::get_if<bool>(&lit)) return *b ? "true" : "false";
  if (auto* s = std::get_if<std::string>(&lit)) return JsonString(*s);
  return "null";
}

std::string HresultName(HRESULT hr) {
  switch (hr) {
    case S_OK:
      return "S_OK";
    case S_FALSE:
      return "S_FALSE";
    case E_NOTIMPL:
      return "E_NOTIMPL";
    case E_POINTER:
      return "E_POINTER";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    case E_FAIL:
      return "E_FAIL";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08X", uint32_t(hr));
      return buf;
    }
  }
}

// Receives what is posted to the shell's window, prints it, and lets
// wait-message statements take messages out in arrival order.
class MessagePump {
 public:
  // The thread starts inside the initialiser list and uses the other members at once. That works
  // because thread_ is declared last, after the mutex, condition, tally and stop flag; keep it
  // there.
  MessagePump(win::HWND hwnd, bool json, std::FILE* out, std::mutex& out_mu)
      : hwnd_(hwnd), json_(json), out_(out), out_mu_(out_mu), thread_([this] { Loop(); }) {}
  // Joins the thread first, then prints what is still queued, so messages posted near the end of a
  // run are not lost and only one thread reads the window at a time.
  ~MessagePump() {
    stop_ = true;
    thread_.join();
    Drain();
  }

  // The tally is asked before sleeping, so a message that came before the statement can satisfy
  // it. The deadline is fixed once, which means that other messages waking the loop do not prolong
  // the wait.
  bool Wait(uint32_t message, int64_t timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (unclaimed_.Take(message)) return true;
      if (cv_.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
  }

 private:
  void Loop() {
    while (!stop_) {
      // The 50 ms limit lets the loop look at stop_ again when no message comes.
      if (auto m = win::GetMessage(hwnd_, 50)) Print(*m);
    }
  }
  void Drain() {
    while (auto m = win::GetMessage(hwnd_, 0)) Print(*m);
  }
  void Print(const win::Message& m) {
    {
      std::lock_guard<std::mutex> lock(out_mu_);
      if (json_)
        std::fprintf(out_, "{\"message\": %u, \"wParam\": %llu, \"lParam\": %lld}\n", m.message,
                     (unsigned long long)m.wParam, (long long)m.lParam);
      else
        std::fprintf(out_, "message %u wParam=%llu lParam=%lld\n", m.message, (unsigned long long)m.wParam,
                     (long long)m.lParam);
      std::fflush(out_);
    }
    // Counted only after the line is printed and out_mu_ is released. A waiting statement
    // therefore goes on after its message is visible, and the two mutexes are never held together
    // here.
    std::lock_guard<std::mutex> lock(mu_);
    unclaimed_.Arrived(m.message);
    cv_.notify_all();
  }

  win::HWND hwnd_;
  bool json_;
  std::FILE* out_;
  std::mutex& out_mu_;
  std::mutex mu_;
  std::condition_variable cv_;
  MessageTally unclaimed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Builds one line: the member and its arguments, an arrow, then the result code unless it is S_OK,
// the return value and the other outputs. S_FALSE with an output x of 1 ends in "-> S_FALSE
// (x=1)".
void PrintResult(const Planned& p, const control::InvokeResult& r, const Options& o, std::FILE* out) {
  const Member& m = *p.member;
  if (o.json) {
    std::fprintf(out, "%s\n", control::InvokeResultJson(m, r).c_str());
    return;
  }
  std::string retval = "null", readable_outs;
  // Outputs are read only after success; a failed call shows its code alone.
  if (SUCCEEDED(r.hr)) {
    for (size_t k = 0; k < m.params.size(); ++k) {
      const control::Param& prm = m.params[k];
      if (prm.dir & control::kIn) continue;
      std::string v = control::ParamJson(prm, r.params[k].get());
      if (prm.dir & control::kRetval)
        retval = v;
      else
        readable_outs += std::string(readable_outs.empty() ? "" : " ") + prm.name + "=" + v;
    }
  }
  // The statement as typed, with the text given to a secret member masked.
  const bool secret = IsSecretMember(m.name);
  // Only string literals are masked; numbers and booleans given to a secret member are still
  // shown.
  auto shown = [&](const Literal& lit) {
    return secret && std::holds_alternative<std::string>(lit) ? std::string("\"********\"")
                                                              : LiteralText(lit);
  };
  std::string line = m.name;
  for (const Literal& a : p.st.args) line += " " + shown(a);
  if (p.st.value) line += " = " + shown(*p.st.value);
  std::vector<std::string> parts;
  if (r.hr != S_OK) parts.push_back(HresultName(r.hr));
  bool has_retval = false;
  for (const control::Param& prm : m.params) has_retval |= (prm.dir & control::kRetval) != 0;
  if (SUCCEEDED(r.hr) && has_retval) parts.push_back(retval);
  if (!readable_outs.empty()) parts.push_back("(" + readable_outs + ")");
  // S_OK with no return value and no outputs would leave nothing after the arrow.
  if (parts.empty()) parts.push_back("ok");
  line += " ->";
  for (const std::string& part : parts) line += " " + part;
  std::fprintf(out, "%s\n", line.c_str());
}

// The searches take 16 s and more (10 s of silence per local address, then
// two broadcast passes). So that a person at a terminal sees the call work,
// a line on err names it and a dot a second follows until it returns.
// Standard output keeps only the results.
class SearchProgress {
 public:
  // For other members the constructor returns before starting a thread, so the object costs
  // nothing and prints nothing.
  SearchProgress(std::FILE* err, std::mutex& out_mu, const Planned& p) : err_(err), out_mu_(out_mu) {
    if (!IsSearch(*p.member)) return;
    {
      std::lock_guard<std::mutex> lock(out_mu_);
      std::fprintf(err_, "tavik shell: line %d: %s: searching", p.st.line, p.member->name);
      std::fflush(err_);
    }
    thread_ = std::thread([this] { Tick(); });
  }
  ~SearchProgress() {
    // A thread that is not joinable means that no search was announced, so there is no line to
    // finish.
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
    std::lock_guard<std::mutex> lock(out_mu_);
    std::fprintf(err_, " done\n");
    std::fflush(err_);
  }

  static bool IsSearch(const Member& m) {
    return std::strcmp(m.name, "SearchCamera") == 0 || std::strcmp(m.name, "SearchCameraMulticast") == 0;
  }

 private:
  void Tick() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!cv_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
      // Taken while mu_ is held. The destructor releases mu_ before it locks out_mu_, so the two
      // cannot block each other.
      std::lock_guard<std::mutex> out_lock(out_mu_);
      std::fputc('.', err_);
      std::fflush(err_);
    }
  }

  std::FILE* err_;
  std::mutex& out_mu_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// The control's windows and the message pump for one run, and the running
// of one checked statement. Lives on the host thread.
class Runner {
 public:
  Runner(CGif89a3& control, const Options& options, std::FILE* out, std::FILE* err)
      : control_(control),
        options_(options),
        out_(out),
        err_(err),
        control_window_(win::CreateWindow()),
        host_window_(win::CreateWindow()) {
    // The control gets a window of its own and is told to use the host window as its main window;
    // the pump reads only the host window. It starts last, once both exist.
    control_.AttachWindow(control_window_);
    control_.put_MainhWnd(host_window_);
    pump_.emplace(host_window_, options.json, out, out_mu_);
  }
  ~Runner() {
    // The pump goes first because its thread and its final drain still read host_window_. The
    // control is detached before its window is destroyed.
    pump_.reset();
    control_.DetachWindow();
    win::DestroyWindow(host_window_);
    win::DestroyWindow(control_window_);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  std::mutex& out_mu() { return out_mu_; }

  void Run(const Planned& p) {
    switch (p.st.kind) {
      case StatementKind::kSleep:
        // A negative number is raised to 0, since the cast would turn -1 into 4294967295 ms.
        sys::Sleep(uint32_t(p.st.number < 0 ? 0 : p.st.number));
        break;
      case StatementKind::kWaitMessage:
        if (!pump_->Wait(uint32_t(p.st.number), p.st.timeout_ms)) {
          std::lock_guard<std::mutex> lock(out_mu_);
          std::fprintf(err_, "tavik shell: line %d: no message %lld within %lld ms\n", p.st.line,
                       (long long)p.st.number, (long long)p.st.timeout_ms);
        }
        break;
      case StatementKind::kSavePicture: {
        std::string why;
        // Waits up to 3 s for a picture, without out_mu_, so messages keep printing meanwhile. The
        // result line below follows in each case: 0 bytes for no picture, -1 after a file error.
        long n = SaveLastPicture(control_.pictures, p.st.path, 3000, &why);
        std::lock_guard<std::mutex> lock(out_mu_);
        if (n < 0) std::fprintf(err_, "tavik shell: line %d: %s\n", p.st.line, why.c_str());
        if (options_.json)
          std::fprintf(out_, "{\"statement\": \"save-picture\", \"file\": %s, \"bytes\": %ld}\n",
                       JsonString(p.st.path).c_str(), n);
        else
          std::fprintf(out_, "save-picture %s -> %ld bytes\n", JsonString(p.st.path).c_str(), n);
        break;
      }
      case StatementKind::kMember: {
        std::vector<com::Variant> args;
        for (const Literal& a : p.st.args) args.push_back(ToVariant(a));
        // The value goes last, matching the n + 1 inputs that Resolve looked for.
        if (p.st.value) args.push_back(ToVariant(*p.st.value));
        std::vector<VARIANT> raw;
        // raw holds bare VARIANTs taken from args, so args has to stay alive and unchanged until
        // the call is over.
        for (auto& a : args) raw.push_back(a.get());
        control::InvokeResult r;
        {
          // The inner scope destroys progress before out_mu_ is locked below. Its destructor locks
          // that same mutex, so holding it here would deadlock.
          SearchProgress progress(err_, out_mu_, p);
          r = control::Invoke(control_, *p.member, raw);
        }
        std::lock_guard<std::mutex> lock(out_mu_);
        PrintResult(p, r, options_, out_);
        std::fflush(out_);
        break;
      }
      default:
        break;
    }
  }

 private:
  CGif89a3& control_;
  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  win::HWND control_window_, host_window_;
  // Declared before pump_, which keeps a reference to it, so it is built earlier and destroyed
  // later.
  std::mutex out_mu_;
  std::optional<MessagePump> pump_;
};

// A statement checked against the member table; false with a message on err.
bool Check(const std::string& text, int line, std::FILE* err, Planned* p) {
  auto parsed = ParseLine(text, line);
  if (auto* e = std::get_if<ParseError>(&parsed)) {
    std::fprintf(err, "tavik shell: line %d: %s\n", e->line, e->message.c_str());
    return false;
  }
  *p = Planned{std::get<Statement>(parsed), nullptr};
  // Statements of other kinds name no member, so parsing alone is enough for them.
  if (p->st.kind != StatementKind::kMember) return true;
  std::string why;
  p->member = Resolve(p->st, &why);
  if (!p->member) std::fprintf(err, "tavik shell: line %d: %s\n", line, why.c_str());
  return p->member != nullptr;
}

}  // namespace

int RunScript(CGif89a3& control, std::istream& in, const Options& options, std::FILE* out, std::FILE* err) {
  std::vector<Planned> plan;
  std::string text;
  int line = 0;
  bool bad = false;
  while (std::getline(in, text)) {
    Planned p;
    // Checking goes on after a bad line, so one run reports the errors of the whole script. Blank
    // lines count too, which keeps the numbers equal to those in the file.
    if (!Check(text, ++line, err, &p)) {
      bad = true;
      continue;
    }
    if (p.st.kind != StatementKind::kNone) plan.push_back(std::move(p));
  }
  // Nothing has run yet at this point: a single bad line stops the script before the windows and
  // the pump are created.
  if (bad) return 2;
  Runner runner(control, options, out, err);
  for (const Planned& p : plan) runner.Run(p);
  return 0;
}

int RunInteractive(CGif89a3& control, LineSource& lines, const Options& options, std::FILE* out,
                   std::FILE* err) {
  Runner runner(control, options, out, err);
  std::string text;
  for (int line = 1; lines.Next(&text); ++line) {
    // The first word is compared before parsing, so these shell words never reach Check. With no
    // space, find returns npos and substr takes the whole line.
    const std::string word = text.substr(0, text.find(' '));
    if (word == "quit" || word == "exit") break;
    if (word == "help" || word == "members") {
      std::lock_guard<std::mutex> lock(runner.out_mu());
      if (word == "help")
        PrintHelp(out);
      else
        PrintMembers(out, text.size() > word.size() ? text.substr(word.size() + 1) : "");
      std::fflush(out);
      continue;
    }
    Planned p;
    bool ok;
    {
      // The pump is already printing here, unlike in RunScript, so error messages need the lock.
      // It is released before Run, which takes the same mutex itself.
      std::lock_guard<std::mutex> lock(runner.out_mu());
      ok = Check(text, line, err, &p);
    }
    if (ok && p.st.kind != StatementKind::kNone) runner.Run(p);
  }
  return 0;
}

}  // namespace shell
