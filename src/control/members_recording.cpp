#include "control/gif89a3.h"

HRESULT CGif89a3::StartRecording() { return E_NOTIMPL; }
HRESULT CGif89a3::StopRecording() { return E_NOTIMPL; }
HRESULT CGif89a3::get_AVIFileName(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_AVIFileName(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_AVIBytesWritten(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MinDiskSpace(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MinDiskSpace(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Recording(VARIANT_BOOL* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_RecordingInit(VARIANT_BOOL* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_KBytesPerSecond(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_KBytesPerSecond(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::StopRecordingImmediately() { return E_NOTIMPL; }
