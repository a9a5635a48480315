// The session's plain accessors, the framework's stock properties and the
// members that are accepted and do nothing.
#include "control/framework/identity.h"
#include "control/gif89a3.h"
#include "control/member_util.h"
#include "control/stock_property.h"

using control::Get;
using control::Put;

// Asks the site first when the control is embedded (control/framework);
// S_FALSE and no change when it refuses.
HRESULT CGif89a3::put_Enabled(VARIANT_BOOL value) {
  return control::framework::PutStockProperty(*this, control::framework::DISPID_ENABLED,
                                              [&] { m_bEnabled = value ? VARIANT_TRUE : VARIANT_FALSE; });
}
HRESULT CGif89a3::get_Enabled(VARIANT_BOOL* pbool) {
  if (!pbool) return E_POINTER;
  *pbool = m_bEnabled ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT CGif89a3::get_Window(LONG* phwnd) { return Get(phwnd, m_hWnd.load()); }

HRESULT CGif89a3::get_RemotePort(LONG* pVal) { return Get(pVal, conn.RemotePort); }
HRESULT CGif89a3::put_RemotePort(LONG value) { return Put(conn.RemotePort, value); }

HRESULT CGif89a3::get_Timeout(LONG* pVal) { return Get(pVal, conn.Timeout); }
// A new time-out is taken only when it is not 10 or more seconds below the
// current one.
HRESULT CGif89a3::put_Timeout(LONG value) {
  if (int64_t(value) + 10 > conn.Timeout) conn.Timeout = value;
  return S_OK;
}

HRESULT CGif89a3::get_PreviewFrameRate(LONG* pVal) { return Get(pVal, video.PreviewFrameRate); }
HRESULT CGif89a3::put_PreviewFrameRate(LONG) { return S_OK; }  // always reads 0

HRESULT CGif89a3::get_RotateAngle(LONG* pVal) { return Get(pVal, video.RotateAngle); }
HRESULT CGif89a3::put_RotateAngle(LONG value) { return Put(video.RotateAngle, value); }
HRESULT CGif89a3::get_PreviewWidth(LONG* pVal) { return Get(pVal, video.PreviewWidth); }
HRESULT CGif89a3::put_PreviewWidth(LONG value) { return Put(video.PreviewWidth, value); }
HRESULT CGif89a3::get_PreviewHeight(LONG* pVal) { return Get(pVal, video.PreviewHeight); }
HRESULT CGif89a3::put_PreviewHeight(LONG value) { return Put(video.PreviewHeight, value); }
HRESULT CGif89a3::get_ErrCode(LONG* pVal) { return Get(pVal, conn.ErrCode); }
HRESULT CGif89a3::get_IsConnected(LONG* pVal) { return Get(pVal, video.IsConnected); }
HRESULT CGif89a3::get_Status(LONG* pVal) { return Get(pVal, video.Status); }
HRESULT CGif89a3::get_Mirror(LONG* pVal) { return Get(pVal, video.Mirror); }
HRESULT CGif89a3::put_Mirror(LONG value) { return Put(video.Mirror, value); }
HRESULT CGif89a3::get_MainhWnd(LONG* pVal) { return Get(pVal, video.MainhWnd); }
HRESULT CGif89a3::put_MainhWnd(LONG value) { return Put(video.MainhWnd, value); }
HRESULT CGif89a3::get_CtrlIndex(LONG* pVal) { return Get(pVal, video.CtrlIndex); }
HRESULT CGif89a3::put_CtrlIndex(LONG value) { return Put(video.CtrlIndex, value); }
HRESULT CGif89a3::get_DisplayDateMode(LONG* pVal) { return Get(pVal, video.DisplayDateMode); }
HRESULT CGif89a3::put_DisplayDateMode(LONG value) { return Put(video.DisplayDateMode, value); }
HRESULT CGif89a3::get_EMailhWnd(LONG* pVal) { return Get(pVal, video.EMailhWnd); }
HRESULT CGif89a3::put_EMailhWnd(LONG value) { return Put(video.EMailhWnd, value); }
HRESULT CGif89a3::get_TCPMode(LONG* pVal) { return Get(pVal, conn.TCPMode); }
HRESULT CGif89a3::put_TCPMode(LONG value) { return Put(conn.TCPMode, value); }

// The flag is kept widened with its sign (true is -1) and read back through
// its low 16 bits.
HRESULT CGif89a3::get_Active(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_BOOL(video.Active.load() & 0xFFFF);
  return S_OK;
}
HRESULT CGif89a3::put_Active(VARIANT_BOOL value) { return Put(video.Active, int32_t(value)); }

HRESULT CGif89a3::put_Set4XXStatus(LONG value) { return Put(video.Status, value); }

// Accepted and ignored; the getter leaves its out-parameter as it came.
HRESULT CGif89a3::get_test(LONG*) { return S_OK; }
HRESULT CGif89a3::put_test(LONG) { return S_OK; }
HRESULT CGif89a3::put_PT_Support(LONG) { return S_OK; }
HRESULT CGif89a3::put_Wireless_Support(LONG) { return S_OK; }
HRESULT CGif89a3::put_m_sQrb4XXHName(BSTR) { return S_OK; }
