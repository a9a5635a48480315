// What became of one mail. Nothing of it reaches the host through the
// interface; it is written to the debug output and kept for C++ callers.
#pragma once

namespace mail {

enum class Outcome {
  kNone,                  // no mail has ended yet
  kSent,                  // the server took the message
  kBadServer,             // MailServer is empty or its port is no port
  kConnectFailed,         // no connection, or no greeting / EHLO / HELO accepted
  kLoginRefused,          // AUTH LOGIN was refused
  kSenderRefused,         // MAIL FROM was refused, or From is no address
  kNoRecipient,           // no recipient was given or accepted
  kAttachmentUnreadable,  // the attachment file could not be read
  kMessageRefused,        // DATA or the message was refused
  kTimedOut,              // a server reply did not come in time
  kConnectionLost,        // the server closed, a send failed, or a reply was no reply
  kTlsFailed,             // TLS was asked for and the server offered none, or its certificate is not trusted
  kCancelled,             // the session went away during the mail
};

const char* OutcomeName(Outcome o);

}  // namespace mail
