// Broadcast and multicast search, the found-device getters, remote set-up.
#include <cstdio>

#include "control/gif89a3.h"
#include "control/member_util.h"
#include "discovery/broadcast_search.h"
#include "discovery/broadcast_setup.h"
#include "discovery/found_device.h"
#include "discovery/multicast.h"

namespace {

using discovery::DeviceRecord;

// The record FoundIndex names: m_byCurrentDevice for -1, else the list entry.
// Null for an index outside the list: the getters then give an empty text or 0.
const DeviceRecord* Selected(const CGif89a3& c) {
  // Loaded once, so the tests and the lookup below agree even if the host changes FoundIndex
  // meanwhile.
  const int32_t i = c.disc.FoundIndex.load();
  if (i == -1) return &c.conn.m_byCurrentDevice;
  // With three entries found, 0 to 2 pick a record, while 3 or -2 give null.
  if (i < 0 || static_cast<size_t>(i) >= c.disc.m_arFoundDev.size()) return nullptr;
  // Points into the list itself, so it is good only until a search clears that list. Use it at
  // once and do not keep it.
  return &c.disc.m_arFoundDev[static_cast<size_t>(i)];
}

// text_of runs only when Selected finds a record, so the callables passed in need no null test of
// their own.
template <typename F>
HRESULT GetRecordText(const CGif89a3& c, BSTR* p, F text_of) {
  const DeviceRecord* r = Selected(c);
  return control::GetText(p, r ? text_of(*r) : std::string());
}

// An absent text: a null string or an empty one.
bool Absent(BSTR s) { return !s || SysStringLen(s) == 0; }

// Null and empty both come out as empty text here; where the difference between given and missing
// matters, callers ask Absent.
std::string TextOrEmpty(BSTR s) { return s ? com::BstrToAnsi(s) : std::string(); }

}  // namespace

// The list is emptied once and then handed to both searches, so clearing it between them would
// lose the multicast finds. ErrCode takes the broadcast outcome only. pVal is 0 however many
// devices turned up; the host reads the number from SearchCount.
HRESULT CGif89a3::SearchCamera(LONG* pVal) {
  if (!pVal) return E_POINTER;
  // FoundIndex is not reset, so an index kept from an earlier search now names whatever entry
  // lands in that place, or none.
  disc.m_arFoundDev.clear();
  discovery::MulticastSearch(disc, disc.m_arFoundDev);
  conn.ErrCode = discovery::BroadcastSearch(conn, disc.m_arFoundDev);
  *pVal = 0;
  return S_OK;
}

// Unlike SearchCamera, this returns the number of entries in pVal and does not set ErrCode.
HRESULT CGif89a3::SearchCameraMulticast(LONG* pVal) {
  if (!pVal) return E_POINTER;
  disc.m_arFoundDev.clear();
  discovery::MulticastSearch(disc, disc.m_arFoundDev);
  *pVal = static_cast<LONG>(disc.m_arFoundDev.size());
  return S_OK;
}

HRESULT CGif89a3::get_SearchCount(LONG* pVal) { return control::Get(pVal, disc.m_arFoundDev.size()); }
HRESULT CGif89a3::get_FoundIndex(LONG* pVal) { return control::Get(pVal, disc.FoundIndex); }
// The value is not compared with the list here. Selected does that at each read, so an index may
// be set before a search has filled the list.
HRESULT CGif89a3::put_FoundIndex(LONG value) { return control::Put(disc.FoundIndex, value); }

HRESULT CGif89a3::get_FoundDevHWVersion(BSTR* pVal) {
  return GetRecordText(*this, pVal, discovery::HWVersionText);
}
HRESULT CGif89a3::get_FoundDevROMVersion(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::VersionText(r, discovery::rec::kROMVersion);
  });
}
HRESULT CGif89a3::get_FoundDevFWVersion(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::VersionText(r, discovery::rec::kFWVersion);
  });
}
HRESULT CGif89a3::get_FoundDevIPAddress(BSTR* pVal) {
  // The port belongs to the current device only, never to a list entry. With FoundIndex -1,
  // m_bPortInHost set and RemotePort 8080, ":8080" follows the dotted address.
  const bool with_port = disc.FoundIndex.load() == -1 && conn.m_bPortInHost.load() != 0;
  return GetRecordText(*this, pVal, [&](const DeviceRecord& r) {
    std::string s = discovery::DottedText(r, discovery::rec::kIPAddress);
    if (with_port) s += ":" + std::to_string(conn.RemotePort.load());
    return s;
  });
}
// Reads the same field as FoundDevIPAddress but never adds the port, so it suits a host that needs
// the bare address.
HRESULT CGif89a3::get_FoundIPAddress(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::DottedText(r, discovery::rec::kIPAddress);
  });
}
HRESULT CGif89a3::get_FoundSubnetMask(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::DottedText(r, discovery::rec::kSubnetMask);
  });
}
HRESULT CGif89a3::get_FoundDefaultGateway(BSTR* pVal) {
  return GetRecordText(
      *this, pVal, [](const DeviceRecord& r) { return discovery::DottedText(r, discovery::rec::kGateway); });
}
HRESULT CGif89a3::get_FoundDevUpTime(LONG* pVal) {
  const DeviceRecord* r = Selected(*this);
  // The record holds 32 unsigned bits and LONG is signed, so values from 2147483648 up read as
  // negative: 4294967295 comes out as -1.
  return control::Get(pVal, r ? static_cast<int32_t>(discovery::RecordU32(*r, discovery::rec::kUpTime)) : 0);
}
HRESULT CGif89a3::get_FoundDevServerModel(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::RecordText(r, discovery::rec::kServerModel, discovery::rec::kServerModelSize);
  });
}
HRESULT CGif89a3::get_FoundDevServerName(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::RecordText(r, discovery::rec::kServerName, discovery::rec::kServerNameSize);
  });
}
HRESULT CGif89a3::get_FoundDevLocation(BSTR* pVal) {
  return GetRecordText(*this, pVal, [](const DeviceRecord& r) {
    return discovery::RecordText(r, discovery::rec::kLocation, discovery::rec::kLocationSize);
  });
}
HRESULT CGif89a3::get_FoundDevServerStatus(SHORT* pVal) {
  const DeviceRecord* r = Selected(*this);
  // The same holds for 16 bits: a status of 0xFFFF reads as -1, so a host testing single bits
  // should mask the value first.
  return control::Get(pVal,
                      r ? static_cast<int16_t>(discovery::RecordU16(*r, discovery::rec::kServerStatus)) : 0);
}
HRESULT CGif89a3::get_FoundDevProtocol(BSTR* pVal) {
  return GetRecordText(*this, pVal, discovery::ProtocolText);
}
HRESULT CGif89a3::get_FoundDevMACAddress(BSTR* pVal) {
  return GetRecordText(*this, pVal, discovery::MacText);
}

HRESULT CGif89a3::SetIPAddress(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  discovery::SetAddressArgs args;
  args.address = TextOrEmpty(sIPAddress);
  args.mask = TextOrEmpty(sSubnetMask);
  args.gateway = TextOrEmpty(sGateway);
  // Only address and mask count as required. A missing gateway goes on as empty text and does not
  // set this flag.
  args.absent = Absent(sIPAddress) || Absent(sSubnetMask);
  const auto r = discovery::BroadcastSetAddress(conn, args);
  // Leaves before ErrCode is touched, so a refused argument keeps the code of the previous
  // exchange, and pVal stays 0.
  if (r.invalid_argument) return E_INVALIDARG;
  conn.ErrCode = r.err;
  *pVal = r.result;
  return S_OK;
}

// Shares m_byAuthChallenge with CheckPasswordBroadcast and with the two direct members,
// IsRequireAuthentication and CheckPassword.
HRESULT CGif89a3::get_IsRequireAuthenticationBroadcast(LONG* pVal) {
  if (!pVal) return E_POINTER;
  const auto r = discovery::BroadcastAuthQuery(conn, disc.m_byAuthChallenge);
  conn.ErrCode = r.err;
  *pVal = r.result;
  return S_OK;
}

HRESULT CGif89a3::CheckPasswordBroadcast(BSTR sUserName, BSTR sPassword, LONG* pVal) {
  if (!pVal) return E_POINTER;
  // The names replace the stored ones before the check and stay even when it fails. A null
  // argument stores an empty text, so it clears the old name and does not keep it.
  cred.UserName.set(TextOrEmpty(sUserName));
  cred.Password.set(TextOrEmpty(sPassword));
  const auto r = discovery::BroadcastPasswordCheck(conn, cred.UserName.get(), cred.Password.get(),
                                                   disc.m_byAuthChallenge);
  conn.ErrCode = r.err;
  *pVal = r.result;
  return S_OK;
}

// Identifies the two ends by local UUID slot 0, the camera's MAC and the host's IP. It uses no
// challenge and does not set ErrCode, but like the broadcast check it overwrites the stored names.
HRESULT CGif89a3::CheckPasswordMulticast(BSTR sUserName, BSTR sPassword, LONG* pVal) {
  if (!pVal) return E_POINTER;
  cred.UserName.set(TextOrEmpty(sUserName));
  cred.Password.set(TextOrEmpty(sPassword));
  *pVal = discovery::MulticastPasswordCheck(disc.m_byLocalUUID[0], conn.m_byCameraMAC, conn.m_byHostIP,
                                            cred.UserName.get(), cred.Password.get());
  return S_OK;
}

HRESULT CGif89a3::SetIPAddressMulticast(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  if (Absent(sIPAddress) || Absent(sSubnetMask)) return E_INVALIDARG;
  *pVal = discovery::MulticastSetAddress(disc.m_byLocalUUID[0], conn.m_byCameraMAC, conn.m_byHostIP,
                                         TextOrEmpty(sIPAddress), TextOrEmpty(sSubnetMask),
                                         Absent(sGateway) ? std::string("0.0.0.0") : TextOrEmpty(sGateway));
  return S_OK;
}

HRESULT CGif89a3::get_LUUIDNum(LONG* pVal) { return control::Get(pVal, disc.LUUIDNum); }
// This number does not choose the slot: GetLocalUUID and SetLocalUUID take theirs as an argument,
// and the multicast members use slot 0.
HRESULT CGif89a3::put_LUUIDNum(LONG value) { return control::Put(disc.LUUIDNum, value); }

HRESULT CGif89a3::GetLocalUUID(LONG newVal, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  // Valid slots run from 0 to kLocalUUIDCount - 1. The negative test must stay ahead of the cast
  // to size_t below.
  if (newVal < 0 || newVal >= session::kLocalUUIDCount) return E_INVALIDARG;
  return control::GetText(pVal, discovery::LocalUUIDText(disc.m_byLocalUUID[static_cast<size_t>(newVal)]));
}

HRESULT CGif89a3::SetLocalUUID(LONG newNum, VARIANT newVal) {
  if (newNum < 0 || newNum >= session::kLocalUUIDCount) return E_INVALIDARG;
  const VARIANT* v = &newVal;
  // A host may pass a variable by reference, which arrives as a VARIANT pointing to another. One
  // level is followed; a null inner pointer keeps the outer type, which the next test refuses.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt != VT_BSTR) return E_INVALIDARG;
  if (!discovery::ParseLocalUUID(com::BstrToAnsi(v->bstrVal),
                                 &disc.m_byLocalUUID[static_cast<size_t>(newNum)]))
    return E_INVALIDARG;
  return S_OK;
}
