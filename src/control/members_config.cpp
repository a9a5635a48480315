// Configuration members: the block transfer, the named values, the identity
// properties, the versions and the user table. Thin: they convert BSTR and
// VARIANT, call src/config, and set the out-parameters.
#include <string>

#include "camera/device_datagram.h"
#include "codec/block_codec.h"
#include "codec/config_layout.h"
#include "config/config_transfer.h"
#include "config/named_values.h"
#include "config/user_table.h"
#include "control/gif89a3.h"
#include "control/member_util.h"
#include "discovery/found_device.h"
#include "platform/com/variant.h"

namespace {

constexpr char kVersionInfo[] = "4.54.0.0";

// The text of a BSTR, an absent one as empty.
std::string Text(BSTR s) { return com::BstrToAnsi(s); }

// The record FoundIndex selects: m_byCurrentDevice for -1, else the list
// entry; null for an index outside the list.
const std::array<uint8_t, 244>* SelectedDevice(const CGif89a3& c) {
  const int32_t i = c.disc.FoundIndex.load();
  if (i == -1) return &c.conn.m_byCurrentDevice;
  if (i < 0 || static_cast<size_t>(i) >= c.disc.m_arFoundDev.size()) return nullptr;
  return &c.disc.m_arFoundDev[static_cast<size_t>(i)];
}

const VARIANT& Deref(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
  return v;
}

}  // namespace

// --- the block ---

HRESULT CGif89a3::GetConfig(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = config::GetConfig(conn, cred, config, camera::CameraDatagramPort());
  return S_OK;
}

HRESULT CGif89a3::SetConfig(LONG lMode, LONG lChange, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = config::SetConfig(conn, cred, config, lMode, lChange, camera::CameraDatagramPort());
  return S_OK;
}

// --- named values ---

HRESULT CGif89a3::GetConfigValue(BSTR sName, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  if (!sName) return S_OK;
  std::optional<config::NumberValue> v = config::GetNumberValue(config, Text(sName));
  if (!v) return S_OK;  // unknown name: pVal as it came
  if (v->wide) {
    pVal->vt = VT_I4;
    pVal->lVal = v->value;
  } else {
    pVal->vt = VT_I2;
    pVal->iVal = static_cast<int16_t>(v->value);
  }
  return S_OK;
}

HRESULT CGif89a3::GetConfigValueBSTR(BSTR sName, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!sName) return S_OK;
  std::optional<std::string> v = config::GetTextValue(config, Text(sName), conn.RemotePort.load());
  if (!v) return S_OK;
  *pVal = com::AnsiToBstr(*v);
  return S_OK;
}

// Text names take a string (VT_BSTR; a null one counts as empty), number
// names an integer of any width (or a boolean). Any other VARIANT type is
// refused with DISP_E_TYPEMISMATCH and nothing changes.
HRESULT CGif89a3::SetConfigValue(BSTR sName, VARIANT newVal) {
  if (!sName) return E_INVALIDARG;
  const std::string name = Text(sName);
  std::optional<config::ValueKind> kind = config::SetValueKind(name);
  if (!kind) return E_INVALIDARG;
  com::Variant copy;
  VariantCopy(&copy.get(), &newVal);
  const VARIANT& v = Deref(copy.get());
  config::SetOutcome outcome;
  if (*kind == config::ValueKind::kText) {
    if (v.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    outcome = config::SetTextValue(config, name, Text(v.bstrVal));
  } else {
    int64_t number = 0;
    if (!com::VariantToInt(v, &number)) return DISP_E_TYPEMISMATCH;
    outcome = config::SetNumberValue(config, name, number);
  }
  switch (outcome) {
    case config::SetOutcome::kDone:
      return S_OK;
    case config::SetOutcome::kBadMacPart:
      return S_FALSE;
    case config::SetOutcome::kOutOfRange:
    case config::SetOutcome::kUnknownName:
      return E_INVALIDARG;
  }
  return E_INVALIDARG;
}

// --- identity ---

HRESULT CGif89a3::get_UserName(BSTR* pVal) { return control::GetText(pVal, cred.UserName); }
HRESULT CGif89a3::put_UserName(BSTR value) { return control::PutText(cred.UserName, value, false); }
HRESULT CGif89a3::get_Password(BSTR* pVal) { return control::GetText(pVal, cred.Password); }
HRESULT CGif89a3::put_Password(BSTR value) { return control::PutText(cred.Password, value, false); }
HRESULT CGif89a3::get_DeviceSerialNo(BSTR* pVal) { return control::GetText(pVal, cred.DeviceSerialNo); }
HRESULT CGif89a3::put_DeviceSerialNo(BSTR value) {
  return control::PutText(cred.DeviceSerialNo, value, true);
}
HRESULT CGif89a3::get_AuthType(LONG* pVal) { return control::Get(pVal, cred.AuthType); }
HRESULT CGif89a3::put_AuthType(LONG value) { return control::Put(cred.AuthType, value); }

HRESULT CGif89a3::get_MACAddress(BSTR* pVal) { return control::GetText(pVal, config.MACAddress); }

// Six decimal parts separated by dots. A part above 255, or fewer than six
// parts (a colon-separated address included), give S_FALSE; the text and the
// bytes before the bad part stay stored.
HRESULT CGif89a3::put_MACAddress(BSTR value) {
  if (!value) return S_OK;
  const std::string text = Text(value);
  config.MACAddress.set(text);
  return config::ParseMacText(text, conn.m_byCameraMAC.data()) ? S_OK : S_FALSE;
}

HRESULT CGif89a3::get_VersionInfo(BSTR* pVal) { return control::GetText(pVal, kVersionInfo); }

HRESULT CGif89a3::GetCSVersion(BSTR* pVal) {
  const auto* record = SelectedDevice(*this);
  return control::GetText(
      pVal, record ? discovery::VersionText(*record, discovery::rec::kFWVersion) : std::string());
}

// --- user table ---

HRESULT CGif89a3::GetUserCount(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = config::CountUsers(config);
  return S_OK;
}

HRESULT CGif89a3::GetUser(SHORT siIndex, BSTR* psUserName, BSTR* psPassword, SHORT* psiUserPrivilege,
                          LONG* pVal) {
  if (!pVal || !psUserName || !psPassword || !psiUserPrivilege) return E_POINTER;
  config::UserEntry e;
  if (!config::ReadUser(config, siIndex, &e)) {
    *pVal = 0;
    return S_OK;
  }
  *psUserName = com::AnsiToBstr(e.name);
  *psPassword = com::AnsiToBstr(e.password);
  *psiUserPrivilege = e.privilege;
  *pVal = -1;
  return S_OK;
}

HRESULT CGif89a3::DeleteUser(SHORT siIndex, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = config::DeleteUser(config, siIndex) ? -1 : 0;
  return S_OK;
}

HRESULT CGif89a3::AddUser(BSTR sUserName, BSTR sPassword, SHORT siPrivilege, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (config.m_arUsers.size() >= config::kUserCount) return S_OK;
  if (!sUserName) return E_INVALIDARG;
  *pVal = config::AddUser(config, Text(sUserName), Text(sPassword), siPrivilege) ? -1 : 0;
  return S_OK;
}
