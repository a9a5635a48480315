#include "control/gif89a3.h"

HRESULT CGif89a3::Play() { return E_NOTIMPL; }
HRESULT CGif89a3::Stop() { return E_NOTIMPL; }
HRESULT CGif89a3::get_FrameRate(double* pVal) { return E_NOTIMPL; }
