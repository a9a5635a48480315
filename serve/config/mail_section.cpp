// [mail]: the SMTP server that takes the mails on motion.
#include "serve/config/host_port.h"
#include "serve/config/sections.h"

namespace serve {

void ParseMailSection(TableReader& root, Config& config) {
  const toml::table* table = SubTable(root, "mail");
  // Without the table config.mail keeps its empty server, which means no mail.
  if (!table) return;
  TableReader t(*table, "mail", root.context());
  MailConfig& m = config.mail;
  auto server = t.String("server");
  if (!server || server->empty()) t.Fail("", "[mail] needs the server (\"HOST[:PORT]\")");
  std::string why;
  // Only the form is checked here. The text is stored whole, so a port in it stays part of
  // m.server.
  if (!ParseHostPort(*server, &why)) t.Fail("server", why);
  m.server = *server;
  if (auto tls = t.String("tls")) {
    if (*tls == "starttls")
      m.security = mail::Security::kStartTls;
    else if (*tls == "smtps")
      m.security = mail::Security::kImplicit;
    else if (*tls == "none")
      m.security = mail::Security::kNone;
    else
      t.Fail("tls", "must be \"starttls\", \"smtps\" or \"none\"");
  }
  t.Set("ca_file", m.ca_file);
  t.Set("user", m.user);
  m.password = ReadSecret(t, "[mail]");
  auto from = t.String("from");
  // A line break would end the line that carries the address in the SMTP dialogue, and angle
  // brackets are what encloses it there. A missing key is reported at the line of [mail].
  if (!from || from->empty() || from->find_first_of("\r\n<>") != std::string::npos)
    t.Fail("from", "[mail] needs the sender's address");
  m.from = *from;
  // Needs both tls and the password to have been read; without a password there is no login to
  // expose.
  if (m.security == mail::Security::kNone && !m.password.empty())
    t.Warn("tls", "the mail login goes in plain text; tls = \"starttls\" or \"smtps\" keeps it off the wire");
  t.Finish();
}

}  // namespace serve
