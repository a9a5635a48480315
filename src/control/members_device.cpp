// Device commands: restart, factory settings, download request, picture
// settings, clock, authentication query and password check. Thin: the work
// is in src/camera/device_commands.
#include "camera/device_commands.h"
#include "camera/device_datagram.h"
#include "control/gif89a3.h"
#include "control/member_util.h"

namespace {

// Built afresh for each command, so a call works with the connection and credentials as they stand
// at that moment.
camera::DeviceSession Session(CGif89a3& c) { return {c.conn, c.cred, camera::CameraDatagramPort()}; }

}  // namespace

HRESULT CGif89a3::Reset(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::Reset(Session(*this));
  return S_OK;
}

HRESULT CGif89a3::FactoryReset(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::FactoryReset(Session(*this));
  return S_OK;
}

HRESULT CGif89a3::RequestDownload(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::RequestDownload(Session(*this));
  return S_OK;
}

// The braces fill the settings by position and all seven are SHORT, so two swapped arguments would
// still compile. Keep this order in step with the type SetImageConfig takes. No range is checked
// here.
HRESULT CGif89a3::SetImageConfig(SHORT siResolution, SHORT siCompression, SHORT siFrameRate,
                                 SHORT siBrightness, SHORT siContrast, SHORT siHue, SHORT siLightFreq,
                                 LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::SetImageConfig(Session(*this), {siResolution, siCompression, siFrameRate, siBrightness,
                                                  siContrast, siHue, siLightFreq});
  return S_OK;
}

HRESULT CGif89a3::SetTime(SHORT siSecond, SHORT siMinute, SHORT siHour, SHORT siDate, SHORT siMonth,
                          SHORT siDay, SHORT siYear, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::SetTime(Session(*this), {siSecond, siMinute, siHour, siDate, siMonth, siDay, siYear});
  return S_OK;
}

HRESULT CGif89a3::GetTime(SHORT* psiSecond, SHORT* psiMinute, SHORT* psiHour, SHORT* psiDate, SHORT* psiMonth,
                          SHORT* psiDay, SHORT* psiYear, LONG* pVal) {
  // All eight pointers are tested before the camera is asked, so a null one costs no exchange and
  // leaves the others unwritten.
  if (!pVal || !psiSecond || !psiMinute || !psiHour || !psiDate || !psiMonth || !psiDay || !psiYear)
    return E_POINTER;
  camera::CameraTime t{};
  *pVal = camera::GetTime(Session(*this), &t);
  // Only -1 fills the seven outputs. With any other result the host's variables keep their old
  // values although the method returns S_OK, so a host must look at pVal, not at the HRESULT.
  if (*pVal == -1) {
    *psiSecond = t.second;
    *psiMinute = t.minute;
    *psiHour = t.hour;
    *psiDate = t.date;
    *psiMonth = t.month;
    *psiDay = t.day;
    *psiYear = t.year;
  }
  return S_OK;
}

// Works on m_byAuthChallenge, the same state CheckPassword hands to its own command.
HRESULT CGif89a3::get_IsRequireAuthentication(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::IsRequireAuthentication(Session(*this), conn.m_byCurrentDevice, disc.m_byAuthChallenge);
  return S_OK;
}

// The names are stored first and stay whatever the check finds.
HRESULT CGif89a3::CheckPassword(BSTR sUserName, BSTR sPassword, LONG* pVal) {
  if (!pVal) return E_POINTER;
  // Both names go in before Session is built, so the check runs with the new ones.
  control::PutText(cred.UserName, sUserName, false);
  control::PutText(cred.Password, sPassword, false);
  *pVal = camera::CheckPassword(Session(*this), disc.m_byAuthChallenge);
  return S_OK;
}
