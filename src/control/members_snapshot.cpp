// Snapshots and motion-detection settings.
#include "control/gif89a3.h"
#include "control/member_util.h"
#include "session/snapshot.h"

using control::Get;
using control::GetText;
using control::Put;
using control::PutText;

// The file is written by the pipeline at the next picture; an empty or null
// name keeps the current one.
HRESULT CGif89a3::Capture(BSTR sFileName, LONG* pVal) {
  if (!pVal) return E_POINTER;
  std::string name = com::BstrToAnsi(sFileName);
  if (!name.empty()) snapshots.m_sCaptureFile.set(name);
  snapshots.m_bCaptureRequest = 1;
  *pVal = -1;
  return S_OK;
}

HRESULT CGif89a3::get_MotionDetectMode(LONG* pVal) { return Get(pVal, motion.MotionDetectMode); }
HRESULT CGif89a3::put_MotionDetectMode(LONG value) { return Put(motion.MotionDetectMode, value); }
HRESULT CGif89a3::get_MotionSensitivity(LONG* pVal) { return Get(pVal, motion.MotionSensitivity); }
HRESULT CGif89a3::put_MotionSensitivity(LONG value) { return Put(motion.MotionSensitivity, value); }
HRESULT CGif89a3::get_EMailFileName(BSTR* pVal) { return GetText(pVal, snapshots.EMailFileName); }
HRESULT CGif89a3::put_EMailFileName(BSTR value) { return PutText(snapshots.EMailFileName, value, true); }

// BufAddr is not an address we write through: it is the token of a buffer
// the host registered with session::RegisterCaptureBuffer. An unknown token
// is refused with E_INVALIDARG (pVal 0).
HRESULT CGif89a3::CaptureEx(LONG BufAddr, LONG BufLen, LONG* pVal) {
  if (!pVal) return E_POINTER;
  session::CaptureExResult r = session::CaptureToRegistered(pictures, BufAddr, BufLen);
  *pVal = r.value;
  return r.known_token ? S_OK : E_INVALIDARG;
}
