// Recording members: the host's wish (Recording), the file name and the
// recorder's settings. The file itself is opened, written and closed by the
// recording step on the picture pipeline's thread (session/recording_step.h).
#include "control/gif89a3.h"
#include "control/member_util.h"
#include "session/recording_step.h"

namespace {
// The boolean getters return the field's low 16 bits, so a stored 1 reads 1.
HRESULT GetLow16(VARIANT_BOOL* p, const std::atomic<int32_t>& field) {
  if (!p) return E_POINTER;
  *p = VARIANT_BOOL(uint16_t(uint32_t(field.load()) & 0xFFFF));
  return S_OK;
}
}  // namespace

HRESULT CGif89a3::StartRecording() {
  rec.Recording = 1;
  return S_OK;
}
HRESULT CGif89a3::StopRecording() {
  rec.Recording = 0;  // the file is closed at the next picture
  return S_OK;
}
HRESULT CGif89a3::StopRecordingImmediately() {
  session::StopRecordingNow(rec, video);
  return S_OK;
}
HRESULT CGif89a3::get_AVIFileName(BSTR* pVal) { return control::GetText(pVal, rec.AVIFileName); }
HRESULT CGif89a3::put_AVIFileName(BSTR value) { return control::PutText(rec.AVIFileName, value, true); }
HRESULT CGif89a3::get_AVIBytesWritten(LONG* pVal) { return control::Get(pVal, rec.AVIBytesWritten); }
HRESULT CGif89a3::get_MinDiskSpace(LONG* pVal) { return control::Get(pVal, rec.MinDiskSpace); }
HRESULT CGif89a3::put_MinDiskSpace(LONG value) { return control::Put(rec.MinDiskSpace, value); }
HRESULT CGif89a3::get_Recording(VARIANT_BOOL* pVal) { return GetLow16(pVal, rec.Recording); }
HRESULT CGif89a3::get_RecordingInit(VARIANT_BOOL* pVal) { return GetLow16(pVal, rec.RecordingInit); }
HRESULT CGif89a3::get_KBytesPerSecond(LONG* pVal) { return control::Get(pVal, rec.KBytesPerSecond); }
HRESULT CGif89a3::put_KBytesPerSecond(LONG value) { return control::Put(rec.KBytesPerSecond, value); }
