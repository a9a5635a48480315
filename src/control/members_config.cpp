#include "control/gif89a3.h"

HRESULT CGif89a3::GetConfig(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetConfig(LONG lMode, LONG lChange, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MACAddress(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MACAddress(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_VersionInfo(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetConfigValue(BSTR sName, VARIANT* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::SetConfigValue(BSTR sName, VARIANT newVal) { return E_NOTIMPL; }
HRESULT CGif89a3::get_DeviceSerialNo(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_DeviceSerialNo(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_AuthType(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_AuthType(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_UserName(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_UserName(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Password(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Password(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::GetConfigValueBSTR(BSTR sName, BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetUserCount(SHORT* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetUser(SHORT siIndex, BSTR* psUserName, BSTR* psPassword, SHORT* psiUserPrivilege, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::DeleteUser(SHORT siIndex, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::AddUser(BSTR sUserName, BSTR sPassword, SHORT siPrivilege, LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::GetCSVersion(BSTR* pVal) { return E_NOTIMPL; }
