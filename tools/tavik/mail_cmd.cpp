// tavik mail: send one e-mail (with an optional attached file) through the
// control's mail members, and report how it went.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "mail/outcome.h"
#include "mail/smtp_client.h"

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

int RunMailCommand(int argc, char** argv) {
  std::optional<std::string> server, from, to, subject, text, attach, login, wait, tls, ca_file;
  std::vector<cli::Option> opts{{"--server", &server},   {"--from", &from}, {"--to", &to},
                                {"--subject", &subject}, {"--text", &text}, {"--attach", &attach},
                                {"--login", &login},     {"--wait", &wait}, {"--tls", &tls},
                                {"--ca-file", &ca_file}};
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!server || server->empty() || !from || from->empty() || !to || to->empty())
    return cli::UsageError(kJob, "--server, --from and --to are required", kUsage);
  long wait_s = 300;
  if (wait && !cli::ParseLong(*wait, 1, 3600, &wait_s))
    return cli::UsageError(kJob, "--wait wants seconds from 1 to 3600", kUsage);
  mail::Security security = mail::Security::kNone;
  int port = 25;
  if (tls && *tls == "starttls") {
    security = mail::Security::kStartTls;
    port = 587;
  } else if (tls && *tls == "smtps") {
    security = mail::Security::kImplicit;
    port = 465;
  } else if (tls) {
    return cli::UsageError(kJob, "--tls wants starttls or smtps", kUsage);
  }
  if (ca_file && !tls) return cli::UsageError(kJob, "--ca-file goes with --tls", kUsage);
  for (const auto* v : {&server, &from, &to, &subject, &text, &attach, &login, &ca_file})
    if (*v && (*v)->size() > kMaxSetting)
      return cli::UsageError(kJob, "a value is longer than 259 bytes", kUsage);
  std::error_code ec;
  if (ca_file && (!std::filesystem::is_regular_file(*ca_file, ec) || !std::ifstream(*ca_file)))
    return cli::UsageError(kJob, "cannot read the CA file '" + *ca_file + "'", kUsage);
  if (attach && (!std::filesystem::is_regular_file(*attach, ec) || !std::ifstream(*attach, std::ios::binary)))
    return cli::UsageError(kJob, "cannot read the attachment '" + *attach + "'", kUsage);
  const char* password = std::getenv("TAVIK_MAIL_PASSWORD");
  if (password && std::string(password).size() > kMaxSetting)
    return cli::UsageError(kJob, "$TAVIK_MAIL_PASSWORD is longer than 259 bytes", kUsage);

  CGif89a3 c;
  c.put_MailServer(cli::Wide(*server).get());
  c.put_From(cli::Wide(*from).get());
  c.put_SendTo(cli::Wide(*to).get());
  c.put_Subject(cli::Wide(subject.value_or("")).get());
  c.put_MessageText(cli::Wide(text.value_or("")).get());
  c.put_Attachments(0, cli::Wide(attach.value_or("")).get());
  c.put_AttachmentCount(attach ? 1 : 0);
  c.put_SendMailID(cli::Wide(login.value_or("")).get());
  c.put_SendMailPWD(cli::Wide(login && password ? password : "").get());
  c.mail.m_nMailPort = port;
  c.mail.m_nMailSecurity = static_cast<int32_t>(security);
  c.mail.m_sMailCaFile.set(ca_file.value_or(""));
  c.Send();
  if (!c.mail.sender.WaitIdle(int(wait_s * 1000))) {
    std::fprintf(stderr, "%s: no outcome within %ld s; giving up\n", kJob, wait_s);
    return cli::kFailed;
  }
  const mail::Outcome o = c.mail.sender.last_outcome();
  if (o != mail::Outcome::kSent) {
    std::fprintf(stderr, "%s: not sent: %s\n", kJob, mail::OutcomeName(o));
    return cli::kFailed;
  }
  std::printf("sent to %s\n", to->c_str());
  return cli::kOk;
}
