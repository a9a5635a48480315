// tavik mail: send one e-mail (with an optional attached file) through the
// public API's SendMail, and say how it went: the cause in words when not.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "args.h"
#include "commands.h"
#include "deadline.h"
#include "tavik/mail.h"

namespace {

constexpr char kJob[] = "tavik mail";
constexpr char kUsage[] =
    "usage: tavik mail --server HOST[:PORT] --from ADDRESS --to ADDRESS[,ADDRESS...]\n"
    "                  [--subject S] [--text T] [--attach FILE] [--login ID] [--wait SECONDS]\n"
    "                  [--tls starttls|smtps] [--ca-file FILE]\n"
    "Sends one mail over SMTP and waits for the outcome (at most --wait seconds,\n"
    "default 300). With --login the server is asked for AUTH LOGIN; the password\n"
    "comes from $TAVIK_MAIL_PASSWORD only.\n"
    "--tls starttls asks the server for STARTTLS (and sends nothing when it offers\n"
    "none), --tls smtps speaks TLS from the start; either way the server's\n"
    "certificate must be signed by a CA of the system's store, or of --ca-file,\n"
    "and name the server. The port is 25 (587 with starttls, 465 with smtps)\n"
    "unless given; without --tls the mail goes in plain text, login included.\n"
    "Exit status: 0 sent, 1 not sent (the reason is printed), 2 on a bad command line.\n";

// The mail settings hold 259 bytes each.
constexpr size_t kMaxSetting = 259;

}  // namespace

// Checks every option before any network traffic, so a mistake on the command line ends the job
// with the usage status and nothing sent. Only then are the server and message records filled and
// handed to the one blocking SendMail call.
int RunMailCommand(int argc, char** argv) {
  std::optional<std::string> server, from, to, subject, text, attach, login, wait, tls, ca_file;
  std::vector<tools::Option> opts{{"--server", &server},   {"--from", &from}, {"--to", &to},
                                  {"--subject", &subject}, {"--text", &text}, {"--attach", &attach},
                                  {"--login", &login},     {"--wait", &wait}, {"--tls", &tls},
                                  {"--ca-file", &ca_file}};
  if (int rc = tools::ParseArgs(argc, argv, opts, kJob, kUsage); rc != tools::kOk)
    return rc == tools::kHelpShown ? tools::kOk : rc;
  // An option given with an empty value is treated like a missing one.
  if (!server || server->empty() || !from || from->empty() || !to || to->empty())
    return tools::UsageError(kJob, "--server, --from and --to are required", kUsage);
  // ParseLong overwrites the default only when --wait is given, and the accepted range keeps the
  // later sum wait_s + 1 small.
  long wait_s = 300;
  if (wait && !tools::ParseLong(*wait, 1, 3600, &wait_s))
    return tools::UsageError(kJob, "--wait wants seconds from 1 to 3600", kUsage);
  tavik::MailSecurity security = tavik::MailSecurity::kNone;
  if (tls && *tls == "starttls") {
    security = tavik::MailSecurity::kStartTls;
  } else if (tls && *tls == "smtps") {
    security = tavik::MailSecurity::kTls;
  } else if (tls) {
    return tools::UsageError(kJob, "--tls wants starttls or smtps", kUsage);
  }
  // Without TLS no certificate is checked, so a CA file would be silently ignored; it is refused
  // instead.
  if (ca_file && !tls) return tools::UsageError(kJob, "--ca-file goes with --tls", kUsage);
  // The limit counts bytes, not characters, so text in UTF-8 reaches it sooner. It covers the
  // whole --to list, commas included, not each address.
  for (const auto* v : {&server, &from, &to, &subject, &text, &attach, &login, &ca_file})
    if (*v && (*v)->size() > kMaxSetting)
      return tools::UsageError(kJob, "a value is longer than 259 bytes", kUsage);
  std::error_code ec;
  // The regular-file test comes first because a directory can open as a stream that reads nothing.
  // The error_code form reports a missing path as false instead of throwing.
  if (ca_file && (!std::filesystem::is_regular_file(*ca_file, ec) || !std::ifstream(*ca_file)))
    return tools::UsageError(kJob, "cannot read the CA file '" + *ca_file + "'", kUsage);
  if (attach && (!std::filesystem::is_regular_file(*attach, ec) || !std::ifstream(*attach, std::ios::binary)))
    return tools::UsageError(kJob, "cannot read the attachment '" + *attach + "'", kUsage);
  const char* password = std::getenv("TAVIK_MAIL_PASSWORD");
  // The variable is checked even without --login, although its value is used only with it.
  if (password && std::string(password).size() > kMaxSetting)
    return tools::UsageError(kJob, "$TAVIK_MAIL_PASSWORD is longer than 259 bytes", kUsage);

  tavik::MailServer smtp;
  smtp.host = *server;
  smtp.login = login.value_or("");
  // std::getenv may return null, and a password without a login has no use; either case gives an
  // empty string.
  smtp.password = login && password ? password : "";
  smtp.security = security;
  smtp.ca_file = ca_file.value_or("");
  // One reply may take at most 100 seconds, or the whole wait if that is shorter: the default 300
  // gives 100, and --wait 30 gives 30. The deadline below bounds the sum of all replies.
  smtp.reply_timeout = std::chrono::seconds(std::min(wait_s, 100L));  // each reply
  tavik::MailMessage m;
  m.from = *from;
  // Cuts the list at each comma and drops empty pieces. For 'a,,b' the positions visited are 0, 2
  // and 3, giving "a" and "b"; the last find returns npos, which min turns into the length 4, so
  // the next position is 5 and the loop ends. Blanks around an address are kept.
  for (size_t at = 0; at <= to->size();) {  // the addresses of --to, comma-separated
    const size_t comma = std::min(to->find(',', at), to->size());
    if (comma > at) m.to.push_back(to->substr(at, comma - at));
    at = comma + 1;
  }
  m.subject = subject.value_or("");
  m.text = text.value_or("");
  m.attachment = attach.value_or("");
  // The whole exchange within --wait, however slowly the server answers
  // (a moment more, so that a reply's own time limit is told first).
  jobs::Deadline deadline(kJob, *server, std::chrono::seconds(wait_s + 1), std::chrono::seconds(wait_s));
  const tavik::Status sent = tavik::SendMail(smtp, m);
  // The outcome is known, so the watch ends here; otherwise it could still end the process with a
  // timeout message while the result is being printed.
  deadline.Disarm();
  // Arguments that only SendMail can judge end like the checks above, with the usage text and
  // status, not as a failed delivery.
  if (sent.cause() == tavik::Cause::kInvalidArgument) return tools::UsageError(kJob, sent.message(), kUsage);
  if (!sent.ok()) {
    std::fprintf(stderr, "%s: %s\n", kJob, sent.message().c_str());
    return tools::kFailed;
  }
  std::printf("sent to %s\n", to->c_str());
  return tools::kOk;
}
