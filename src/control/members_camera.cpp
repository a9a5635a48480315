#include "control/gif89a3.h"

HRESULT CGif89a3::get_IsImageConnected(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IsRealTimeDataConnected(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_RemoteHost(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_RemoteHost(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::GetRealTimeData(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Second(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Minute(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Hour(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Date(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Month(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Day(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Year(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_TimeString(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IOIn1(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IOIn2(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IOOut1(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_IOOut1(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IOOut2(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_IOOut2(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::ProbeCamera(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_ProxyFlag(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_ProxyFlag(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_ProxyServer(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_ProxyServer(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_ProxyPort(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_ProxyPort(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_RemoteWeb(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_RemoteWeb(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_ImageUpload(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_ImageUpload(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_EmailImage(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_EmailImage(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::SetEmailImage(LONG sFileName, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetImageUpload(LONG sFileName, LONG* pVal) { return E_NOTIMPL; }
