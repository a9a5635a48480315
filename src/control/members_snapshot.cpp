// Snapshots and motion-detection settings.
#include "control/gif89a3.h"

HRESULT CGif89a3::Capture(BSTR sFileName, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MotionDetectMode(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MotionDetectMode(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MotionSensitivity(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MotionSensitivity(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_EMailFileName(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_EMailFileName(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::CaptureEx(LONG BufAddr, LONG BufLen, LONG* pVal) { return E_NOTIMPL; }
