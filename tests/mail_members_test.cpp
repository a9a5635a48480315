// The mail members: text settings, Attachments and its unused Number, the
// numbers stored unchecked, DoEvents.
#include <gtest/gtest.h>

#include <string>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"

namespace {

using Getter = HRESULT (CGif89a3::*)(BSTR*);
using Putter = HRESULT (CGif89a3::*)(BSTR);

// Drives the mail properties of the control through their getters and putters, with no mail server
// involved. A table pairs each text property's name with pointers to its two methods, so that one
// test can put them all through the same steps. The other tests cover the attachment path, the
// plain numbers and a Send without settings. Each test makes its own control, so no setting
// carries over.
struct TextMember {
  const char* name;
  Getter get;
  Putter put;
};

const TextMember kTexts[] = {
    {"MailServer", &CGif89a3::get_MailServer, &CGif89a3::put_MailServer},
    {"SendMailID", &CGif89a3::get_SendMailID, &CGif89a3::put_SendMailID},
    {"SendMailPWD", &CGif89a3::get_SendMailPWD, &CGif89a3::put_SendMailPWD},
    {"From", &CGif89a3::get_From, &CGif89a3::put_From},
    {"SendTo", &CGif89a3::get_SendTo, &CGif89a3::put_SendTo},
    {"Subject", &CGif89a3::get_Subject, &CGif89a3::put_Subject},
    {"MessageText", &CGif89a3::get_MessageText, &CGif89a3::put_MessageText},
};

// The getter fills out through a pointer, and the result is turned into UTF-8 so that tests can
// compare it with ordinary literals.
std::string Read(CGif89a3& c, Getter get) {
  com::Bstr out;
  EXPECT_EQ((c.*get)(out.out()), S_OK);
  return com::Utf16ToUtf8(out.view());
}

TEST(MailMembers, TextsStartEmptyStoreCutAndClearOnNull) {
  CGif89a3 c;
  for (const auto& m : kTexts) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(Read(c, m.get), "");
    com::Bstr v = com::BstrFromUtf8("a@example.org, b@example.org");
    EXPECT_EQ((c.*m.put)(v.get()), S_OK);
    EXPECT_EQ(Read(c, m.get), "a@example.org, b@example.org");
    // Converted to the code page: one byte per character here.
    com::Bstr accented = com::BstrFromUtf8("T\xc3\xbcr");
    EXPECT_EQ((c.*m.put)(accented.get()), S_OK);
    EXPECT_EQ(Read(c, m.get), "T\xc3\xbcr");
    com::Bstr longer = com::BstrFromUtf8(std::string(300, 'x'));
    EXPECT_EQ((c.*m.put)(longer.get()), S_OK);
    // Of 300 characters 259 come back: text that is too long is cut, and the putter still reports
    // S_OK.
    EXPECT_EQ(Read(c, m.get), std::string(259, 'x'));
    // The property holds 259 characters at this point, so the empty result below proves that null
    // clears it.
    EXPECT_EQ((c.*m.put)(nullptr), S_OK);
    EXPECT_EQ(Read(c, m.get), "");
    EXPECT_EQ((c.*m.get)(nullptr), E_POINTER);
  }
}

TEST(MailMembers, AttachmentsIsOneSettingWhateverTheNumber) {
  CGif89a3 c;
  com::Bstr path = com::BstrFromUtf8("/tmp/motion.jpg");
  // Stored under 5 and read back under 0, 5 and -1: the number selects nothing.
  EXPECT_EQ(c.put_Attachments(5, path.get()), S_OK);
  for (LONG n : {0, 5, -1}) {
    com::Bstr out;
    EXPECT_EQ(c.get_Attachments(n, out.out()), S_OK);
    EXPECT_EQ(com::Utf16ToUtf8(out.view()), "/tmp/motion.jpg") << n;
  }
  // Clearing under 0 also empties what was stored under 5.
  EXPECT_EQ(c.put_Attachments(0, nullptr), S_OK);
  com::Bstr out;
  EXPECT_EQ(c.get_Attachments(5, out.out()), S_OK);
  EXPECT_EQ(out.view(), u"");
  EXPECT_EQ(c.get_Attachments(0, nullptr), E_POINTER);
}

TEST(MailMembers, NumbersStoredUncheckedAndDoEvents) {
  CGif89a3 c;
  // Starts at 1, so the 0 expected below must have been written by the getter.
  LONG v = 1;
  EXPECT_EQ(c.get_AttachmentCount(&v), S_OK);
  EXPECT_EQ(v, 0);
  // A negative count is accepted and returned as it is.
  EXPECT_EQ(c.put_AttachmentCount(-7), S_OK);
  EXPECT_EQ(c.get_AttachmentCount(&v), S_OK);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(c.get_AttachmentCount(nullptr), E_POINTER);
  EXPECT_EQ(c.put_EMailhWnd(0x1234), S_OK);
  EXPECT_EQ(c.get_EMailhWnd(&v), S_OK);
  EXPECT_EQ(v, 0x1234);
  EXPECT_EQ(c.mail.m_lMailReceiveTimeout.load(), 100);
  EXPECT_EQ(c.DoEvents(), S_OK);
}

// Send with nothing set returns at once and reports nothing; no thread is
// left behind (the control is destroyed right after).
TEST(MailMembers, SendWithoutSettings) {
  CGif89a3 c;
  // Given a known value first, so the last check can tell that Send left it alone.
  c.conn.ErrCode = 0;
  // S_OK does not mean that a mail went out; the outcome is kept by the sender and may be read
  // only once it is idle.
  EXPECT_EQ(c.Send(), S_OK);
  EXPECT_TRUE(c.mail.sender.WaitIdle(5000));
  EXPECT_EQ(c.mail.sender.last_outcome(), mail::Outcome::kBadServer);
  EXPECT_EQ(c.conn.ErrCode.load(), 0);
}

}  // namespace
