// Members of the camera target, probe, real-time data and I/O.
#include "camera/realtime.h"
#include "camera/target_probe.h"
#include "control/gif89a3.h"
#include "control/member_util.h"

namespace {

// The braces fill RealTimeParts by position, so this order must follow its declaration.
camera::RealTimeParts Parts(CGif89a3& s) { return {s.conn, s.cred, s.clock_io, s.links}; }

}  // namespace

HRESULT CGif89a3::get_IsImageConnected(LONG* pVal) {
  // Yields 1 or 0 as a LONG, not VARIANT_TRUE's -1.
  return control::Get(pVal, links.picture.IsConnected() ? 1 : 0);
}
HRESULT CGif89a3::get_IsRealTimeDataConnected(LONG* pVal) {
  return control::Get(pVal, camera::IsRealTimeDataConnected(links) ? 1 : 0);
}

HRESULT CGif89a3::get_RemoteHost(BSTR* pVal) { return control::GetText(pVal, conn.RemoteHost); }
HRESULT CGif89a3::put_RemoteHost(BSTR value) {
  // A null BSTR leaves the host as it was; an empty but non-null one still goes to SetRemoteHost.
  // That call also takes cred, so the host is not stored with a plain PutText.
  if (!value) return S_OK;
  camera::SetRemoteHost(conn, cred, com::BstrToAnsi(value));
  return S_OK;
}

HRESULT CGif89a3::GetRealTimeData(LONG* pVal) {
  // Tested before the camera call, so a null pointer returns without starting it. Otherwise the
  // HRESULT is S_OK and the outcome is found only in *pVal.
  if (!pVal) return E_POINTER;
  *pVal = camera::GetRealTimeData(Parts(*this));
  return S_OK;
}

// This getter and those down to get_EmailImage read the value held in clock_io and make no camera
// call. Parts hands the same clock_io to GetRealTimeData and Switch.
HRESULT CGif89a3::get_Second(LONG* pVal) { return control::Get(pVal, clock_io.Second); }
HRESULT CGif89a3::get_Minute(LONG* pVal) { return control::Get(pVal, clock_io.Minute); }
HRESULT CGif89a3::get_Hour(LONG* pVal) { return control::Get(pVal, clock_io.Hour); }
HRESULT CGif89a3::get_Date(LONG* pVal) { return control::Get(pVal, clock_io.Date); }
HRESULT CGif89a3::get_Month(LONG* pVal) { return control::Get(pVal, clock_io.Month); }
HRESULT CGif89a3::get_Day(LONG* pVal) { return control::Get(pVal, clock_io.Day); }
HRESULT CGif89a3::get_Year(LONG* pVal) { return control::Get(pVal, clock_io.Year); }
HRESULT CGif89a3::get_TimeString(BSTR* pVal) { return control::GetText(pVal, clock_io.TimeString); }
HRESULT CGif89a3::get_IOIn1(LONG* pVal) { return control::Get(pVal, clock_io.IOIn1); }
HRESULT CGif89a3::get_IOIn2(LONG* pVal) { return control::Get(pVal, clock_io.IOIn2); }
HRESULT CGif89a3::get_IOOut1(LONG* pVal) { return control::Get(pVal, clock_io.IOOut1); }
HRESULT CGif89a3::get_IOOut2(LONG* pVal) { return control::Get(pVal, clock_io.IOOut2); }
HRESULT CGif89a3::get_ImageUpload(LONG* pVal) { return control::Get(pVal, clock_io.ImageUpload); }
HRESULT CGif89a3::get_EmailImage(LONG* pVal) { return control::Get(pVal, clock_io.EmailImage); }

HRESULT CGif89a3::put_IOOut1(LONG value) {
  // A failed switch gives S_FALSE, which SUCCEEDED accepts; a caller must compare with S_OK to
  // notice it.
  return camera::Switch(Parts(*this), camera::SwitchItem::kIOOut1, value) ? S_OK : S_FALSE;
}
HRESULT CGif89a3::put_IOOut2(LONG value) {
  return camera::Switch(Parts(*this), camera::SwitchItem::kIOOut2, value) ? S_OK : S_FALSE;
}
HRESULT CGif89a3::put_ImageUpload(LONG value) {
  // Unlike put_IOOut1, the result of Switch is dropped and S_OK returned either way.
  // SetImageUpload is the call that hands a result back, through SetAlarmAction.
  camera::Switch(Parts(*this), camera::SwitchItem::kImageUpload, value);
  return S_OK;
}
HRESULT CGif89a3::put_EmailImage(LONG value) {
  camera::Switch(Parts(*this), camera::SwitchItem::kEmailImage, value);
  return S_OK;
}
// The parameter named sFileName carries the switch value.
HRESULT CGif89a3::SetEmailImage(LONG sFileName, LONG* pVal) {
  // Without a place for the result the action is not attempted.
  if (!pVal) return E_POINTER;
  *pVal = camera::SetAlarmAction(Parts(*this), camera::SwitchItem::kEmailImage, sFileName);
  return S_OK;
}
// As in SetEmailImage, sFileName is a number passed on as the switch value.
HRESULT CGif89a3::SetImageUpload(LONG sFileName, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = camera::SetAlarmAction(Parts(*this), camera::SwitchItem::kImageUpload, sFileName);
  return S_OK;
}

HRESULT CGif89a3::ProbeCamera(LONG* pVal) {
  // The probe works on conn and cred alone, so it needs no Parts.
  if (!pVal) return E_POINTER;
  *pVal = camera::ProbeCamera(conn, cred);
  return S_OK;
}

HRESULT CGif89a3::get_ProxyFlag(LONG* pVal) { return control::Get(pVal, conn.ProxyFlag); }
HRESULT CGif89a3::put_ProxyFlag(LONG value) { return control::Put(conn.ProxyFlag, value); }
HRESULT CGif89a3::get_ProxyServer(BSTR* pVal) { return control::GetText(pVal, conn.ProxyServer); }
HRESULT CGif89a3::put_ProxyServer(BSTR value) {
  // Null keeps the stored server, so clearing it takes an empty, non-null BSTR.
  return control::PutText(conn.ProxyServer, value, /*keep_on_null=*/true);
}
HRESULT CGif89a3::get_ProxyPort(LONG* pVal) { return control::Get(pVal, conn.ProxyPort); }
HRESULT CGif89a3::put_ProxyPort(LONG value) {
  // Zero is ignored yet reported as S_OK: after 8080, putting 0 leaves get_ProxyPort at 8080.
  if (value == 0) return S_OK;
  return control::Put(conn.ProxyPort, value);
}
HRESULT CGif89a3::get_RemoteWeb(LONG* pVal) { return control::Get(pVal, conn.RemoteWeb); }
HRESULT CGif89a3::put_RemoteWeb(LONG value) {
  // Goes through SetRemoteWeb with cred rather than Put on the field get_RemoteWeb reads, so keep
  // the setter on this path.
  camera::SetRemoteWeb(conn, cred, value);
  return S_OK;
}
