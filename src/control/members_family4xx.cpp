#include "control/gif89a3.h"

HRESULT CGif89a3::GetQ4xxValue(LONG lComd, BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetQ4xxValue(LONG lComd, VARIANT newVal, LONG BufLen, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::chkQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_PT_Support(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Wireless_Support(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::Qrb4XXLogin(BSTR sUserName, BSTR sPassword, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::ProbeCameraQrb4XX(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetQrb4xxPort(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Qrb4xxSPort(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Qrb4xxSPort(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Qrb4xxCPort(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Qrb4xxCPort(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::GetQrx4XXHName(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_m_sQrb4XXHName(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Qrb4xxIPort(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Qrb4xxIPort(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::Qrb4XXAudioON(BSTR sPassword, LONG* pVal) { return E_NOTIMPL; }
