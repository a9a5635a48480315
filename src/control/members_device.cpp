#include "control/gif89a3.h"

HRESULT CGif89a3::Reset(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::FactoryReset(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::RequestDownload(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetImageConfig(SHORT siResolution, SHORT siCompression, SHORT siFrameRate, SHORT siBrightness, SHORT siContrast, SHORT siHue, SHORT siLightFreq, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetTime(SHORT siSecond, SHORT siMinute, SHORT siHour, SHORT siDate, SHORT siMonth, SHORT siDay, SHORT siYear, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IsRequireAuthentication(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::CheckPassword(BSTR sUserName, BSTR sPassword, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetTime(SHORT* psiSecond, SHORT* psiMinute, SHORT* psiHour, SHORT* psiDate, SHORT* psiMonth, SHORT* psiDay, SHORT* psiYear, LONG* pVal) { return E_NOTIMPL; }
