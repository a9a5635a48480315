#include "control/gif89a3.h"

HRESULT CGif89a3::SearchCamera(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_SearchCount(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevHWVersion(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevROMVersion(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevFWVersion(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevIPAddress(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevUpTime(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevServerModel(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevServerName(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevLocation(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevServerStatus(SHORT* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevProtocol(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundIPAddress(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundSubnetMask(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDefaultGateway(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundIndex(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_FoundIndex(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_FoundDevMACAddress(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetIPAddress(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::CheckPasswordBroadcast(BSTR sUserName, BSTR sPassword, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_IsRequireAuthenticationBroadcast(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::CheckPasswordMulticast(BSTR sUserName, BSTR sPassword, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetIPAddressMulticast(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_LUUIDNum(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_LUUIDNum(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::GetLocalUUID(LONG newVal, BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetLocalUUID(LONG newNum, VARIANT newVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SearchCameraMulticast(LONG* pVal) { return E_NOTIMPL; }
