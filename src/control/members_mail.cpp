// The mail members: text settings, the count, and Send, which hands a copy of
// the settings to the mail worker and returns at once. Nothing about the
// mail's outcome is reported to the host; EMailhWnd is stored only.
#include "control/gif89a3.h"
#include "control/member_util.h"

using control::GetText;
using control::PutText;

// Send reads these settings at the moment it is called, so a host must put them all beforehand. A
// put made after Send returns reaches only the next mail.
HRESULT CGif89a3::get_SendMailID(BSTR* pVal) { return GetText(pVal, mail.SendMailID); }
HRESULT CGif89a3::put_SendMailID(BSTR value) { return PutText(mail.SendMailID, value, false); }
HRESULT CGif89a3::get_SendMailPWD(BSTR* pVal) { return GetText(pVal, mail.SendMailPWD); }
HRESULT CGif89a3::put_SendMailPWD(BSTR value) { return PutText(mail.SendMailPWD, value, false); }
HRESULT CGif89a3::get_MailServer(BSTR* pVal) { return GetText(pVal, mail.MailServer); }
HRESULT CGif89a3::put_MailServer(BSTR value) { return PutText(mail.MailServer, value, false); }
HRESULT CGif89a3::get_SendTo(BSTR* pVal) { return GetText(pVal, mail.SendTo); }
HRESULT CGif89a3::put_SendTo(BSTR value) { return PutText(mail.SendTo, value, false); }
HRESULT CGif89a3::get_From(BSTR* pVal) { return GetText(pVal, mail.From); }
HRESULT CGif89a3::put_From(BSTR value) { return PutText(mail.From, value, false); }
HRESULT CGif89a3::get_Subject(BSTR* pVal) { return GetText(pVal, mail.Subject); }
HRESULT CGif89a3::put_Subject(BSTR value) { return PutText(mail.Subject, value, false); }
HRESULT CGif89a3::get_MessageText(BSTR* pVal) { return GetText(pVal, mail.MessageText); }
HRESULT CGif89a3::put_MessageText(BSTR value) { return PutText(mail.MessageText, value, false); }
HRESULT CGif89a3::get_AttachmentCount(LONG* pVal) { return control::Get(pVal, mail.AttachmentCount); }
// Kept apart from the attachment path: setting one does not change the other, and Send passes both
// on.
HRESULT CGif89a3::put_AttachmentCount(LONG value) { return control::Put(mail.AttachmentCount, value); }
// Number is not used: there is one attachment setting.
HRESULT CGif89a3::get_Attachments(LONG, BSTR* pVal) { return GetText(pVal, mail.Attachments); }
// Each put replaces the one stored path whatever index is given, so a put for 1 and then for 2
// leaves only the second.
HRESULT CGif89a3::put_Attachments(LONG, BSTR value) { return PutText(mail.Attachments, value, false); }
// Handles no messages; the call succeeds and changes nothing.
HRESULT CGif89a3::DoEvents() { return S_OK; }

HRESULT CGif89a3::Send() {
  mail::MailJob job;
  job.server = mail.MailServer.get();
  job.default_port = mail.m_nMailPort.load();
  // The connect time-out is the camera session's own Timeout, so put_Timeout changes mail as well.
  // The receive time-out is a separate mail setting.
  job.connect_timeout_s = conn.Timeout.load();
  job.receive_timeout_s = mail.m_lMailReceiveTimeout.load();
  job.login = mail.SendMailID.get();
  job.password = mail.SendMailPWD.get();
  job.from = mail.From.get();
  job.send_to = mail.SendTo.get();
  job.subject = mail.Subject.get();
  job.text = mail.MessageText.get();
  job.attachment_path = mail.Attachments.get();
  job.attachment_count = mail.AttachmentCount.load();
  // The setting is stored as a plain number and the cast checks no range, so whatever is stored
  // reaches the worker unchanged.
  job.security = static_cast<mail::Security>(mail.m_nMailSecurity.load());
  job.ca_file = mail.m_sMailCaFile.get();
  // The job is moved away here, so nothing may be read from it after this line.
  mail.sender.Submit(std::move(job));
  return S_OK;
}
