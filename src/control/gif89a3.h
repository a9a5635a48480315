// CGif89a3: the session object behind IGif89a3. It holds every setting and
// state value of one camera session, grouped by the subsystem that owns them;
// the member functions are thin: convert arguments, call the subsystem, store
// results, set the out-parameter.
//
// Threads: interface calls come from one host thread. The stream thread (and
// the one-shot pipeline thread) read and write the atomic fields and the
// locked texts and buffers of the state structs; they never outlive the object.
#pragma once
#include <atomic>
#include <cstdint>

#include "control/igif89a3.h"
#include "platform/win/window.h"
#include "session/recording_state.h"
#include "session/video_state.h"
#include "state/clock_io_state.h"
#include "state/config_state.h"
#include "state/connection_state.h"
#include "state/connections.h"
#include "state/discovery_state.h"
#include "state/family4xx_state.h"
#include "state/mail_state.h"

class CGif89a3 : public IGif89a3 {
 public:
  CGif89a3();
  ~CGif89a3() override;
  CGif89a3(const CGif89a3&) = delete;
  CGif89a3& operator=(const CGif89a3&) = delete;

  // The control's window, as in-place activation gives it one. A control
  // without a window does not play. The caller keeps the window alive while
  // it is attached; DetachWindow runs the WM_DESTROY handling.
  void AttachWindow(win::HWND hwnd);
  void DetachWindow();
  win::HWND Window() const { return m_hWnd.load(); }
  // Window messages routed to the control (WM_PAINT, WM_DESTROY,
  // WM_ERASEBKGND, 101); returns the message's result.
  intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // members_session.cpp
  HRESULT put_Enabled(VARIANT_BOOL value) override;
  HRESULT get_Enabled(VARIANT_BOOL* pbool) override;
  HRESULT get_Window(LONG* phwnd) override;
  HRESULT get_RemotePort(LONG* pVal) override;
  HRESULT put_RemotePort(LONG value) override;
  HRESULT get_Timeout(LONG* pVal) override;
  HRESULT put_Timeout(LONG value) override;
  HRESULT get_PreviewFrameRate(LONG* pVal) override;
  HRESULT put_PreviewFrameRate(LONG value) override;
  HRESULT get_RotateAngle(LONG* pVal) override;
  HRESULT put_RotateAngle(LONG value) override;
  HRESULT get_PreviewWidth(LONG* pVal) override;
  HRESULT put_PreviewWidth(LONG value) override;
  HRESULT get_PreviewHeight(LONG* pVal) override;
  HRESULT put_PreviewHeight(LONG value) override;
  HRESULT get_ErrCode(LONG* pVal) override;
  HRESULT get_IsConnected(LONG* pVal) override;
  HRESULT get_Status(LONG* pVal) override;
  HRESULT get_Mirror(LONG* pVal) override;
  HRESULT put_Mirror(LONG value) override;
  HRESULT get_MainhWnd(LONG* pVal) override;
  HRESULT put_MainhWnd(LONG value) override;
  HRESULT get_CtrlIndex(LONG* pVal) override;
  HRESULT put_CtrlIndex(LONG value) override;
  HRESULT get_DisplayDateMode(LONG* pVal) override;
  HRESULT put_DisplayDateMode(LONG value) override;
  HRESULT get_EMailhWnd(LONG* pVal) override;
  HRESULT put_EMailhWnd(LONG value) override;
  HRESULT get_TCPMode(LONG* pVal) override;
  HRESULT put_TCPMode(LONG value) override;
  HRESULT get_Active(VARIANT_BOOL* pVal) override;
  HRESULT put_Active(VARIANT_BOOL value) override;
  HRESULT put_Set4XXStatus(LONG value) override;
  HRESULT get_test(LONG* pVal) override;
  HRESULT put_test(LONG value) override;
  HRESULT put_PT_Support(LONG value) override;
  HRESULT put_Wireless_Support(LONG value) override;
  HRESULT put_m_sQrb4XXHName(BSTR value) override;
  // members_video.cpp
  HRESULT Play() override;
  HRESULT Stop() override;
  HRESULT get_FrameRate(double* pVal) override;
  // members_snapshot.cpp
  HRESULT Capture(BSTR sFileName, LONG* pVal) override;
  HRESULT get_MotionDetectMode(LONG* pVal) override;
  HRESULT put_MotionDetectMode(LONG value) override;
  HRESULT get_MotionSensitivity(LONG* pVal) override;
  HRESULT put_MotionSensitivity(LONG value) override;
  HRESULT get_EMailFileName(BSTR* pVal) override;
  HRESULT put_EMailFileName(BSTR value) override;
  HRESULT CaptureEx(LONG BufAddr, LONG BufLen, LONG* pVal) override;
  // members_recording.cpp
  HRESULT StartRecording() override;
  HRESULT StopRecording() override;
  HRESULT get_AVIFileName(BSTR* pVal) override;
  HRESULT put_AVIFileName(BSTR value) override;
  HRESULT get_AVIBytesWritten(LONG* pVal) override;
  HRESULT get_MinDiskSpace(LONG* pVal) override;
  HRESULT put_MinDiskSpace(LONG value) override;
  HRESULT get_Recording(VARIANT_BOOL* pVal) override;
  HRESULT get_RecordingInit(VARIANT_BOOL* pVal) override;
  HRESULT get_KBytesPerSecond(LONG* pVal) override;
  HRESULT put_KBytesPerSecond(LONG value) override;
  HRESULT StopRecordingImmediately() override;
  // members_camera.cpp
  HRESULT get_IsImageConnected(LONG* pVal) override;
  HRESULT get_IsRealTimeDataConnected(LONG* pVal) override;
  HRESULT get_RemoteHost(BSTR* pVal) override;
  HRESULT put_RemoteHost(BSTR value) override;
  HRESULT GetRealTimeData(LONG* pVal) override;
  HRESULT get_Second(LONG* pVal) override;
  HRESULT get_Minute(LONG* pVal) override;
  HRESULT get_Hour(LONG* pVal) override;
  HRESULT get_Date(LONG* pVal) override;
  HRESULT get_Month(LONG* pVal) override;
  HRESULT get_Day(LONG* pVal) override;
  HRESULT get_Year(LONG* pVal) override;
  HRESULT get_TimeString(BSTR* pVal) override;
  HRESULT get_IOIn1(LONG* pVal) override;
  HRESULT get_IOIn2(LONG* pVal) override;
  HRESULT get_IOOut1(LONG* pVal) override;
  HRESULT put_IOOut1(LONG value) override;
  HRESULT get_IOOut2(LONG* pVal) override;
  HRESULT put_IOOut2(LONG value) override;
  HRESULT ProbeCamera(LONG* pVal) override;
  HRESULT get_ProxyFlag(LONG* pVal) override;
  HRESULT put_ProxyFlag(LONG value) override;
  HRESULT get_ProxyServer(BSTR* pVal) override;
  HRESULT put_ProxyServer(BSTR value) override;
  HRESULT get_ProxyPort(LONG* pVal) override;
  HRESULT put_ProxyPort(LONG value) override;
  HRESULT get_RemoteWeb(LONG* pVal) override;
  HRESULT put_RemoteWeb(LONG value) override;
  HRESULT get_ImageUpload(LONG* pVal) override;
  HRESULT put_ImageUpload(LONG value) override;
  HRESULT get_EmailImage(LONG* pVal) override;
  HRESULT put_EmailImage(LONG value) override;
  HRESULT SetEmailImage(LONG sFileName, LONG* pVal) override;
  HRESULT SetImageUpload(LONG sFileName, LONG* pVal) override;
  // members_device.cpp
  HRESULT Reset(LONG* pVal) override;
  HRESULT FactoryReset(LONG* pVal) override;
  HRESULT RequestDownload(LONG* pVal) override;
  HRESULT SetImageConfig(SHORT siResolution, SHORT siCompression, SHORT siFrameRate, SHORT siBrightness, SHORT siContrast, SHORT siHue, SHORT siLightFreq, LONG* pVal) override;
  HRESULT SetTime(SHORT siSecond, SHORT siMinute, SHORT siHour, SHORT siDate, SHORT siMonth, SHORT siDay, SHORT siYear, LONG* pVal) override;
  HRESULT get_IsRequireAuthentication(LONG* pVal) override;
  HRESULT CheckPassword(BSTR sUserName, BSTR sPassword, LONG* pVal) override;
  HRESULT GetTime(SHORT* psiSecond, SHORT* psiMinute, SHORT* psiHour, SHORT* psiDate, SHORT* psiMonth, SHORT* psiDay, SHORT* psiYear, LONG* pVal) override;
  // members_config.cpp
  HRESULT GetConfig(LONG* pVal) override;
  HRESULT SetConfig(LONG lMode, LONG lChange, LONG* pVal) override;
  HRESULT get_MACAddress(BSTR* pVal) override;
  HRESULT put_MACAddress(BSTR value) override;
  HRESULT get_VersionInfo(BSTR* pVal) override;
  HRESULT GetConfigValue(BSTR sName, VARIANT* pVal) override;
  HRESULT SetConfigValue(BSTR sName, VARIANT newVal) override;
  HRESULT get_DeviceSerialNo(BSTR* pVal) override;
  HRESULT put_DeviceSerialNo(BSTR value) override;
  HRESULT get_AuthType(LONG* pVal) override;
  HRESULT put_AuthType(LONG value) override;
  HRESULT get_UserName(BSTR* pVal) override;
  HRESULT put_UserName(BSTR value) override;
  HRESULT get_Password(BSTR* pVal) override;
  HRESULT put_Password(BSTR value) override;
  HRESULT GetConfigValueBSTR(BSTR sName, BSTR* pVal) override;
  HRESULT GetUserCount(SHORT* pVal) override;
  HRESULT GetUser(SHORT siIndex, BSTR* psUserName, BSTR* psPassword, SHORT* psiUserPrivilege, LONG* pVal) override;
  HRESULT DeleteUser(SHORT siIndex, LONG* pVal) override;
  HRESULT AddUser(BSTR sUserName, BSTR sPassword, SHORT siPrivilege, LONG* pVal) override;
  HRESULT GetCSVersion(BSTR* pVal) override;
  // members_discovery.cpp
  HRESULT SearchCamera(LONG* pVal) override;
  HRESULT get_SearchCount(LONG* pVal) override;
  HRESULT get_FoundDevHWVersion(BSTR* pVal) override;
  HRESULT get_FoundDevROMVersion(BSTR* pVal) override;
  HRESULT get_FoundDevFWVersion(BSTR* pVal) override;
  HRESULT get_FoundDevIPAddress(BSTR* pVal) override;
  HRESULT get_FoundDevUpTime(LONG* pVal) override;
  HRESULT get_FoundDevServerModel(BSTR* pVal) override;
  HRESULT get_FoundDevServerName(BSTR* pVal) override;
  HRESULT get_FoundDevLocation(BSTR* pVal) override;
  HRESULT get_FoundDevServerStatus(SHORT* pVal) override;
  HRESULT get_FoundDevProtocol(BSTR* pVal) override;
  HRESULT get_FoundIPAddress(BSTR* pVal) override;
  HRESULT get_FoundSubnetMask(BSTR* pVal) override;
  HRESULT get_FoundDefaultGateway(BSTR* pVal) override;
  HRESULT get_FoundIndex(LONG* pVal) override;
  HRESULT put_FoundIndex(LONG value) override;
  HRESULT get_FoundDevMACAddress(BSTR* pVal) override;
  HRESULT SetIPAddress(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) override;
  HRESULT CheckPasswordBroadcast(BSTR sUserName, BSTR sPassword, LONG* pVal) override;
  HRESULT get_IsRequireAuthenticationBroadcast(LONG* pVal) override;
  HRESULT CheckPasswordMulticast(BSTR sUserName, BSTR sPassword, LONG* pVal) override;
  HRESULT SetIPAddressMulticast(BSTR sIPAddress, BSTR sSubnetMask, BSTR sGateway, LONG* pVal) override;
  HRESULT get_LUUIDNum(LONG* pVal) override;
  HRESULT put_LUUIDNum(LONG value) override;
  HRESULT GetLocalUUID(LONG newVal, BSTR* pVal) override;
  HRESULT SetLocalUUID(LONG newNum, VARIANT newVal) override;
  HRESULT SearchCameraMulticast(LONG* pVal) override;
  // members_family4xx.cpp
  HRESULT GetQ4xxValue(LONG lComd, BSTR* pVal) override;
  HRESULT SetQ4xxValue(LONG lComd, VARIANT newVal, LONG BufLen, LONG* pVal) override;
  HRESULT chkQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) override;
  HRESULT SetQ4xxIDPWD(BSTR sUserID, BSTR sUserPWD, LONG* pVal) override;
  HRESULT get_PT_Support(LONG* pVal) override;
  HRESULT get_Wireless_Support(LONG* pVal) override;
  HRESULT Qrb4XXLogin(BSTR sUserName, BSTR sPassword, LONG* pVal) override;
  HRESULT ProbeCameraQrb4XX(LONG* pVal) override;
  HRESULT GetQrb4xxPort(LONG* pVal) override;
  HRESULT get_Qrb4xxSPort(LONG* pVal) override;
  HRESULT put_Qrb4xxSPort(LONG value) override;
  HRESULT get_Qrb4xxCPort(LONG* pVal) override;
  HRESULT put_Qrb4xxCPort(LONG value) override;
  HRESULT GetQrx4XXHName(LONG* pVal) override;
  HRESULT get_m_sQrb4XXHName(BSTR* pVal) override;
  HRESULT get_Qrb4xxIPort(LONG* pVal) override;
  HRESULT put_Qrb4xxIPort(LONG value) override;
  HRESULT Qrb4XXAudioON(BSTR sPassword, LONG* pVal) override;
  // members_mail.cpp
  HRESULT get_SendMailID(BSTR* pVal) override;
  HRESULT put_SendMailID(BSTR value) override;
  HRESULT get_SendMailPWD(BSTR* pVal) override;
  HRESULT put_SendMailPWD(BSTR value) override;
  HRESULT get_MailServer(BSTR* pVal) override;
  HRESULT put_MailServer(BSTR value) override;
  HRESULT get_SendTo(BSTR* pVal) override;
  HRESULT put_SendTo(BSTR value) override;
  HRESULT get_From(BSTR* pVal) override;
  HRESULT put_From(BSTR value) override;
  HRESULT get_Subject(BSTR* pVal) override;
  HRESULT put_Subject(BSTR value) override;
  HRESULT get_MessageText(BSTR* pVal) override;
  HRESULT put_MessageText(BSTR value) override;
  HRESULT get_AttachmentCount(LONG* pVal) override;
  HRESULT put_AttachmentCount(LONG value) override;
  HRESULT get_Attachments(LONG Number, BSTR* pVal) override;
  HRESULT put_Attachments(LONG Number, BSTR value) override;
  HRESULT DoEvents() override;
  HRESULT Send() override;

  // State, by owning subsystem. Public so that tests and the subsystem
  // adapters reach the fields under their own names.
  session::Connection conn;
  session::Credentials cred;
  session::Connections links;
  session::ClockIo clock_io;
  session::LiveVideo video;
  session::PictureBuffers pictures;
  session::Motion motion;
  session::Snapshots snapshots;
  session::RecordingState rec;
  session::Discovery disc;
  session::ConfigImage config;
  session::Family4xx f4xx;
  session::MailState mail;

  // Framework: the stock properties and the window.
  std::atomic<win::HWND> m_hWnd{0};
  std::atomic<int16_t> m_bEnabled{VARIANT_FALSE};
};
