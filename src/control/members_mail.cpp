#include "control/gif89a3.h"

HRESULT CGif89a3::get_SendMailID(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_SendMailID(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_SendMailPWD(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_SendMailPWD(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MailServer(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MailServer(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_SendTo(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_SendTo(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_From(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_From(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Subject(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Subject(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_MessageText(BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_MessageText(BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_AttachmentCount(LONG* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_AttachmentCount(LONG value) { return E_NOTIMPL; }
HRESULT CGif89a3::get_Attachments(LONG Number, BSTR* pVal) { return E_NOTIMPL; }
HRESULT CGif89a3::put_Attachments(LONG Number, BSTR value) { return E_NOTIMPL; }
HRESULT CGif89a3::DoEvents() { return E_NOTIMPL; }
HRESULT CGif89a3::Send() { return E_NOTIMPL; }
