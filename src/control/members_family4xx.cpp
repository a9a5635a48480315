// The second camera family: the 4XX command frames and the web-form pages.
// Thin: the work is in src/family4xx.
#include "control/gif89a3.h"
#include "control/member_util.h"
#include "family4xx/commands.h"
#include "family4xx/web_access.h"
#include "platform/com/variant.h"

namespace {

family4xx::Session4xx Session(CGif89a3& c) { return {c.conn, c.f4xx}; }

// The text of a string VARIANT (also by reference); an empty or null one is
// the empty text. nullopt for any other type.
std::optional<std::string> VariantText(const VARIANT& v) {
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT)) {
    if (!p->pvarVal) return std::nullopt;
    p = p->pvarVal;
  }
  if (p->vt == VT_EMPTY || p->vt == VT_NULL) return std::string();
  if (p->vt == VT_BSTR) return com::BstrToAnsi(p->bstrVal);
  if (p->vt == (VT_BYREF | VT_BSTR))
    return p->byref ? com::BstrToAnsi(*static_cast<BSTR*>(p->byref)) : std::string();
  return std::nullopt;
}

}  // namespace

HRESULT CGif89a3::GetQ4xxValue(LONG lComd, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  auto text = family4xx::GetValue(Session(*this), static_cast<uint32_t>(lComd));
  *pVal = com::AnsiToBstr(text ? *text : "ERROR");
  return S_OK;
}

// pVal: -1 when the camera answered the set, else 0 (the outcome also shows
// in ErrCode). Only string values are sent; any other type sends nothing.
HRESULT CGif89a3::SetQ4xxValue(LONG lComd, VARIANT newVal, LONG BufLen, LONG* pVal) {
  auto text = VariantText(newVal);
  if (!text) {
    if (pVal) *pVal = 0;
    return DISP_E_TYPEMISMATCH;
  }
  bool ok = family4xx::SetValue(Session(*this), static_cast<uint32_t>(lComd), *text, BufLen);
  if (pVal) *pVal = ok ? -1 : 0;
  return S_OK;
}

// pVal stays -1 whatever the exchange did; the outcome shows in ErrCode.
HRESULT CGif89a3::chkQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = -1;
  if (!sUserID) {
    *pVal = 0;
    return E_INVALIDARG;
  }
  family4xx::CheckIdPassword(Session(*this), com::BstrToAnsi(sUserID), com::BstrToAnsi(sUserPWD));
  return S_OK;
}

HRESULT CGif89a3::SetQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = -1;
  if (!sUserID) {
    *pVal = 0;
    return E_INVALIDARG;
  }
  family4xx::SetIdPassword(Session(*this), com::BstrToAnsi(sUserID), com::BstrToAnsi(sUserPWD));
  return S_OK;
}

HRESULT CGif89a3::get_PT_Support(LONG* pVal) {
  return control::Get(pVal, f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kPanTilt]);
}
HRESULT CGif89a3::get_Wireless_Support(LONG* pVal) {
  return control::Get(pVal, f4xx.m_byQrb4xxDevInfo[family4xx::devinfo::kWireless]);
}

HRESULT CGif89a3::Qrb4XXLogin(BSTR sUserName, BSTR sPassword, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = family4xx::Login(conn, com::BstrToAnsi(sUserName), com::BstrToAnsi(sPassword));
  return S_OK;
}

HRESULT CGif89a3::ProbeCameraQrb4XX(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = family4xx::ProbeCamera(conn);
  return S_OK;
}

HRESULT CGif89a3::GetQrb4xxPort(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = family4xx::ReadPorts(conn, f4xx);
  return S_OK;
}

HRESULT CGif89a3::get_Qrb4xxSPort(LONG* pVal) { return control::Get(pVal, f4xx.Qrb4xxSPort); }
HRESULT CGif89a3::put_Qrb4xxSPort(LONG value) { return control::Put(f4xx.Qrb4xxSPort, value); }
HRESULT CGif89a3::get_Qrb4xxCPort(LONG* pVal) { return control::Get(pVal, f4xx.Qrb4xxCPort); }
HRESULT CGif89a3::put_Qrb4xxCPort(LONG value) { return control::Put(f4xx.Qrb4xxCPort, value); }
HRESULT CGif89a3::get_Qrb4xxIPort(LONG* pVal) { return control::Get(pVal, f4xx.Qrb4xxIPort); }
HRESULT CGif89a3::put_Qrb4xxIPort(LONG value) { return control::Put(f4xx.Qrb4xxIPort, value); }

HRESULT CGif89a3::GetQrx4XXHName(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = family4xx::ReadLocation(conn, f4xx);
  return S_OK;
}

HRESULT CGif89a3::get_m_sQrb4XXHName(BSTR* pVal) { return control::GetText(pVal, f4xx.m_sQrb4XXHName); }

HRESULT CGif89a3::Qrb4XXAudioON(BSTR sPassword, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = family4xx::AudioOn(conn, com::BstrToAnsi(sPassword));
  return S_OK;
}
