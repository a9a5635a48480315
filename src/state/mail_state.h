// The mail settings of the session and its mail worker. Texts are set by the
// host thread; Send copies them into a mail job, so the worker never reads
// them while the host writes.
#pragma once
#include <atomic>
#include <cstdint>

#include "mail/mail_sender.h"
#include "state/fixed_text.h"

namespace session {

struct MailState {
  FixedText<260> MailServer;   // "host" or "host:port"
  FixedText<260> SendMailID;   // empty: no SMTP authentication
  FixedText<260> SendMailPWD;  // never logged
  FixedText<260> From;
  FixedText<260> SendTo;  // separated by commas, line breaks or tabs
  FixedText<260> Subject;
  FixedText<260> MessageText;
  FixedText<260> Attachments;                       // the one file attached, whatever Number says
  std::atomic<int32_t> AttachmentCount{0};          // stored only
  std::atomic<int32_t> m_lMailReceiveTimeout{100};  // seconds per server reply
  std::atomic<int32_t> m_nMailPort{25};             // when MailServer names no port
  // TLS for hosts that ask for it (no member sets them: the control's own
  // mail stays plain SMTP): a mail::Security, and the CA certificates to
  // verify the server against (empty: the system's store).
  std::atomic<int32_t> m_nMailSecurity{0};
  FixedText<260> m_sMailCaFile;
  // Declared last, so it is destroyed first: it stops and joins the worker.
  mail::MailSender sender;
};

}  // namespace session
