// The member table: every member of IGif89a3 as data, in slot order, with a
// thunk that calls it with its arguments taken from (and its results put into)
// an array of VARIANTs, one per parameter in declaration order.
#include "control/member_table.h"

namespace control {
namespace {

const Param p0[] = {{"value", ParamType::kBool, kIn}};
const Param p1[] = {{"pbool", ParamType::kBool, kOut|kRetval}};
const Param p2[] = {{"phwnd", ParamType::kLong, kOut|kRetval}};
const Param p5[] = {{"pVal", ParamType::kDouble, kOut|kRetval}};
const Param p6[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p7[] = {{"value", ParamType::kBstr, kIn}};
const Param p8[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p9[] = {{"value", ParamType::kLong, kIn}};
const Param p10[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p11[] = {{"value", ParamType::kLong, kIn}};
const Param p12[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p13[] = {{"value", ParamType::kLong, kIn}};
const Param p14[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p15[] = {{"value", ParamType::kLong, kIn}};
const Param p16[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p17[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p18[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p19[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p20[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p21[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p22[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p23[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p24[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p25[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p26[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p27[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p28[] = {{"value", ParamType::kLong, kIn}};
const Param p29[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p30[] = {{"value", ParamType::kLong, kIn}};
const Param p33[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p34[] = {{"value", ParamType::kBstr, kIn}};
const Param p35[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p36[] = {{"value", ParamType::kLong, kIn}};
const Param p37[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p38[] = {{"value", ParamType::kLong, kIn}};
const Param p39[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p40[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p41[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p42[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p43[] = {{"lMode", ParamType::kLong, kIn}, {"lChange", ParamType::kLong, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p44[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p45[] = {{"value", ParamType::kBstr, kIn}};
const Param p46[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p47[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p48[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p49[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p50[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p51[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p52[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p53[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p54[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p55[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p56[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p57[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p58[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p59[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p60[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p61[] = {{"pVal", ParamType::kShort, kOut|kRetval}};
const Param p62[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p63[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p64[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p65[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p66[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p67[] = {{"value", ParamType::kLong, kIn}};
const Param p68[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p69[] = {{"sName", ParamType::kBstr, kIn}, {"pVal", ParamType::kVariant, kOut|kRetval}};
const Param p70[] = {{"sName", ParamType::kBstr, kIn}, {"newVal", ParamType::kVariant, kIn}};
const Param p71[] = {{"siResolution", ParamType::kShort, kIn}, {"siCompression", ParamType::kShort, kIn}, {"siFrameRate", ParamType::kShort, kIn}, {"siBrightness", ParamType::kShort, kIn}, {"siContrast", ParamType::kShort, kIn}, {"siHue", ParamType::kShort, kIn}, {"siLightFreq", ParamType::kShort, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p72[] = {{"siSecond", ParamType::kShort, kIn}, {"siMinute", ParamType::kShort, kIn}, {"siHour", ParamType::kShort, kIn}, {"siDate", ParamType::kShort, kIn}, {"siMonth", ParamType::kShort, kIn}, {"siDay", ParamType::kShort, kIn}, {"siYear", ParamType::kShort, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p73[] = {{"sFileName", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p74[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p75[] = {{"value", ParamType::kBstr, kIn}};
const Param p76[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p77[] = {{"value", ParamType::kLong, kIn}};
const Param p78[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p79[] = {{"value", ParamType::kBstr, kIn}};
const Param p80[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p81[] = {{"value", ParamType::kBstr, kIn}};
const Param p82[] = {{"sName", ParamType::kBstr, kIn}, {"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p83[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p84[] = {{"sUserName", ParamType::kBstr, kIn}, {"sPassword", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p85[] = {{"sIPAddress", ParamType::kBstr, kIn}, {"sSubnetMask", ParamType::kBstr, kIn}, {"sGateway", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p86[] = {{"psiSecond", ParamType::kShort, kOut}, {"psiMinute", ParamType::kShort, kOut}, {"psiHour", ParamType::kShort, kOut}, {"psiDate", ParamType::kShort, kOut}, {"psiMonth", ParamType::kShort, kOut}, {"psiDay", ParamType::kShort, kOut}, {"psiYear", ParamType::kShort, kOut}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p87[] = {{"pVal", ParamType::kShort, kOut|kRetval}};
const Param p88[] = {{"siIndex", ParamType::kShort, kIn}, {"psUserName", ParamType::kBstr, kOut}, {"psPassword", ParamType::kBstr, kOut}, {"psiUserPrivilege", ParamType::kShort, kOut}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p89[] = {{"siIndex", ParamType::kShort, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p90[] = {{"sUserName", ParamType::kBstr, kIn}, {"sPassword", ParamType::kBstr, kIn}, {"siPrivilege", ParamType::kShort, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p91[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p92[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p93[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p94[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p95[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p96[] = {{"value", ParamType::kLong, kIn}};
const Param p97[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p98[] = {{"value", ParamType::kLong, kIn}};
const Param p99[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p100[] = {{"value", ParamType::kLong, kIn}};
const Param p101[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p102[] = {{"value", ParamType::kLong, kIn}};
const Param p103[] = {{"pVal", ParamType::kBool, kOut|kRetval}};
const Param p104[] = {{"pVal", ParamType::kBool, kOut|kRetval}};
const Param p105[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p106[] = {{"value", ParamType::kLong, kIn}};
const Param p107[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p108[] = {{"value", ParamType::kLong, kIn}};
const Param p109[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p110[] = {{"value", ParamType::kLong, kIn}};
const Param p111[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p112[] = {{"value", ParamType::kLong, kIn}};
const Param p114[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p115[] = {{"value", ParamType::kBstr, kIn}};
const Param p116[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p117[] = {{"value", ParamType::kLong, kIn}};
const Param p118[] = {{"sUserName", ParamType::kBstr, kIn}, {"sPassword", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p119[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p120[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p121[] = {{"value", ParamType::kLong, kIn}};
const Param p122[] = {{"pVal", ParamType::kBool, kOut|kRetval}};
const Param p123[] = {{"value", ParamType::kBool, kIn}};
const Param p124[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p125[] = {{"value", ParamType::kLong, kIn}};
const Param p126[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p127[] = {{"value", ParamType::kBstr, kIn}};
const Param p128[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p129[] = {{"value", ParamType::kLong, kIn}};
const Param p130[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p131[] = {{"value", ParamType::kLong, kIn}};
const Param p132[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p133[] = {{"value", ParamType::kLong, kIn}};
const Param p134[] = {{"BufAddr", ParamType::kLong, kIn}, {"BufLen", ParamType::kLong, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p135[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p136[] = {{"value", ParamType::kBstr, kIn}};
const Param p137[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p138[] = {{"value", ParamType::kBstr, kIn}};
const Param p139[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p140[] = {{"value", ParamType::kBstr, kIn}};
const Param p141[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p142[] = {{"value", ParamType::kBstr, kIn}};
const Param p143[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p144[] = {{"value", ParamType::kBstr, kIn}};
const Param p145[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p146[] = {{"value", ParamType::kBstr, kIn}};
const Param p147[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p148[] = {{"value", ParamType::kBstr, kIn}};
const Param p149[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p150[] = {{"value", ParamType::kLong, kIn}};
const Param p151[] = {{"Number", ParamType::kLong, kIn}, {"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p152[] = {{"Number", ParamType::kLong, kIn}, {"value", ParamType::kBstr, kIn}};
const Param p155[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p156[] = {{"value", ParamType::kLong, kIn}};
const Param p157[] = {{"sFileName", ParamType::kLong, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p158[] = {{"sFileName", ParamType::kLong, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p159[] = {{"sUserName", ParamType::kBstr, kIn}, {"sPassword", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p160[] = {{"sIPAddress", ParamType::kBstr, kIn}, {"sSubnetMask", ParamType::kBstr, kIn}, {"sGateway", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p161[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p162[] = {{"value", ParamType::kLong, kIn}};
const Param p163[] = {{"newVal", ParamType::kLong, kIn}, {"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p164[] = {{"newNum", ParamType::kLong, kIn}, {"newVal", ParamType::kVariant, kIn}};
const Param p165[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p166[] = {{"value", ParamType::kLong, kIn}};
const Param p167[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p168[] = {{"value", ParamType::kLong, kIn}};
const Param p169[] = {{"lComd", ParamType::kLong, kIn}, {"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p170[] = {{"lComd", ParamType::kLong, kIn}, {"newVal", ParamType::kVariant, kIn}, {"BufLen", ParamType::kLong, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p171[] = {{"sUserID", ParamType::kBstr, kIn}, {"sUserPWD", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p172[] = {{"sUserID", ParamType::kBstr, kIn}, {"sUserPWD", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p173[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p174[] = {{"value", ParamType::kLong, kIn}};
const Param p175[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p176[] = {{"value", ParamType::kLong, kIn}};
const Param p177[] = {{"sUserName", ParamType::kBstr, kIn}, {"sPassword", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};
const Param p178[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p179[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p180[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p181[] = {{"value", ParamType::kLong, kIn}};
const Param p182[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p183[] = {{"value", ParamType::kLong, kIn}};
const Param p184[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p185[] = {{"pVal", ParamType::kBstr, kOut|kRetval}};
const Param p186[] = {{"value", ParamType::kBstr, kIn}};
const Param p187[] = {{"pVal", ParamType::kLong, kOut|kRetval}};
const Param p188[] = {{"value", ParamType::kLong, kIn}};
const Param p189[] = {{"sPassword", ParamType::kBstr, kIn}, {"pVal", ParamType::kLong, kOut|kRetval}};

HRESULT t0(IGif89a3& o, VARIANT* a) { return o.put_Enabled(a[0].boolVal); }
HRESULT t1(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BOOL; return o.get_Enabled(&a[0].boolVal); }
HRESULT t2(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Window(&a[0].lVal); }
HRESULT t3(IGif89a3& o, VARIANT* a) { return o.Play(); }
HRESULT t4(IGif89a3& o, VARIANT* a) { return o.Stop(); }
HRESULT t5(IGif89a3& o, VARIANT* a) { a[0].vt = VT_R8; return o.get_FrameRate(&a[0].dblVal); }
HRESULT t6(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_RemoteHost(&a[0].bstrVal); }
HRESULT t7(IGif89a3& o, VARIANT* a) { return o.put_RemoteHost(a[0].bstrVal); }
HRESULT t8(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_RemotePort(&a[0].lVal); }
HRESULT t9(IGif89a3& o, VARIANT* a) { return o.put_RemotePort(a[0].lVal); }
HRESULT t10(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Timeout(&a[0].lVal); }
HRESULT t11(IGif89a3& o, VARIANT* a) { return o.put_Timeout(a[0].lVal); }
HRESULT t12(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_PreviewFrameRate(&a[0].lVal); }
HRESULT t13(IGif89a3& o, VARIANT* a) { return o.put_PreviewFrameRate(a[0].lVal); }
HRESULT t14(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_RotateAngle(&a[0].lVal); }
HRESULT t15(IGif89a3& o, VARIANT* a) { return o.put_RotateAngle(a[0].lVal); }
HRESULT t16(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.GetRealTimeData(&a[0].lVal); }
HRESULT t17(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Second(&a[0].lVal); }
HRESULT t18(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Minute(&a[0].lVal); }
HRESULT t19(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Hour(&a[0].lVal); }
HRESULT t20(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Date(&a[0].lVal); }
HRESULT t21(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Month(&a[0].lVal); }
HRESULT t22(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Day(&a[0].lVal); }
HRESULT t23(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Year(&a[0].lVal); }
HRESULT t24(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_TimeString(&a[0].bstrVal); }
HRESULT t25(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IOIn1(&a[0].lVal); }
HRESULT t26(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IOIn2(&a[0].lVal); }
HRESULT t27(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IOOut1(&a[0].lVal); }
HRESULT t28(IGif89a3& o, VARIANT* a) { return o.put_IOOut1(a[0].lVal); }
HRESULT t29(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IOOut2(&a[0].lVal); }
HRESULT t30(IGif89a3& o, VARIANT* a) { return o.put_IOOut2(a[0].lVal); }
HRESULT t31(IGif89a3& o, VARIANT* a) { return o.StartRecording(); }
HRESULT t32(IGif89a3& o, VARIANT* a) { return o.StopRecording(); }
HRESULT t33(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_AVIFileName(&a[0].bstrVal); }
HRESULT t34(IGif89a3& o, VARIANT* a) { return o.put_AVIFileName(a[0].bstrVal); }
HRESULT t35(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_PreviewWidth(&a[0].lVal); }
HRESULT t36(IGif89a3& o, VARIANT* a) { return o.put_PreviewWidth(a[0].lVal); }
HRESULT t37(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_PreviewHeight(&a[0].lVal); }
HRESULT t38(IGif89a3& o, VARIANT* a) { return o.put_PreviewHeight(a[0].lVal); }
HRESULT t39(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.Reset(&a[0].lVal); }
HRESULT t40(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.FactoryReset(&a[0].lVal); }
HRESULT t41(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.RequestDownload(&a[0].lVal); }
HRESULT t42(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.GetConfig(&a[0].lVal); }
HRESULT t43(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.SetConfig(a[0].lVal, a[1].lVal, &a[2].lVal); }
HRESULT t44(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_MACAddress(&a[0].bstrVal); }
HRESULT t45(IGif89a3& o, VARIANT* a) { return o.put_MACAddress(a[0].bstrVal); }
HRESULT t46(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_VersionInfo(&a[0].bstrVal); }
HRESULT t47(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_ErrCode(&a[0].lVal); }
HRESULT t48(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IsConnected(&a[0].lVal); }
HRESULT t49(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IsImageConnected(&a[0].lVal); }
HRESULT t50(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IsRealTimeDataConnected(&a[0].lVal); }
HRESULT t51(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.SearchCamera(&a[0].lVal); }
HRESULT t52(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_SearchCount(&a[0].lVal); }
HRESULT t53(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevHWVersion(&a[0].bstrVal); }
HRESULT t54(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevROMVersion(&a[0].bstrVal); }
HRESULT t55(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevFWVersion(&a[0].bstrVal); }
HRESULT t56(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevIPAddress(&a[0].bstrVal); }
HRESULT t57(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_FoundDevUpTime(&a[0].lVal); }
HRESULT t58(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevServerModel(&a[0].bstrVal); }
HRESULT t59(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevServerName(&a[0].bstrVal); }
HRESULT t60(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevLocation(&a[0].bstrVal); }
HRESULT t61(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I2; return o.get_FoundDevServerStatus(&a[0].iVal); }
HRESULT t62(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevProtocol(&a[0].bstrVal); }
HRESULT t63(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundIPAddress(&a[0].bstrVal); }
HRESULT t64(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundSubnetMask(&a[0].bstrVal); }
HRESULT t65(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDefaultGateway(&a[0].bstrVal); }
HRESULT t66(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_FoundIndex(&a[0].lVal); }
HRESULT t67(IGif89a3& o, VARIANT* a) { return o.put_FoundIndex(a[0].lVal); }
HRESULT t68(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_FoundDevMACAddress(&a[0].bstrVal); }
HRESULT t69(IGif89a3& o, VARIANT* a) { return o.GetConfigValue(a[0].bstrVal, &a[1]); }
HRESULT t70(IGif89a3& o, VARIANT* a) { return o.SetConfigValue(a[0].bstrVal, a[1]); }
HRESULT t71(IGif89a3& o, VARIANT* a) { a[7].vt = VT_I4; return o.SetImageConfig(a[0].iVal, a[1].iVal, a[2].iVal, a[3].iVal, a[4].iVal, a[5].iVal, a[6].iVal, &a[7].lVal); }
HRESULT t72(IGif89a3& o, VARIANT* a) { a[7].vt = VT_I4; return o.SetTime(a[0].iVal, a[1].iVal, a[2].iVal, a[3].iVal, a[4].iVal, a[5].iVal, a[6].iVal, &a[7].lVal); }
HRESULT t73(IGif89a3& o, VARIANT* a) { a[1].vt = VT_I4; return o.Capture(a[0].bstrVal, &a[1].lVal); }
HRESULT t74(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_DeviceSerialNo(&a[0].bstrVal); }
HRESULT t75(IGif89a3& o, VARIANT* a) { return o.put_DeviceSerialNo(a[0].bstrVal); }
HRESULT t76(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_AuthType(&a[0].lVal); }
HRESULT t77(IGif89a3& o, VARIANT* a) { return o.put_AuthType(a[0].lVal); }
HRESULT t78(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_UserName(&a[0].bstrVal); }
HRESULT t79(IGif89a3& o, VARIANT* a) { return o.put_UserName(a[0].bstrVal); }
HRESULT t80(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_Password(&a[0].bstrVal); }
HRESULT t81(IGif89a3& o, VARIANT* a) { return o.put_Password(a[0].bstrVal); }
HRESULT t82(IGif89a3& o, VARIANT* a) { a[1].vt = VT_BSTR; return o.GetConfigValueBSTR(a[0].bstrVal, &a[1].bstrVal); }
HRESULT t83(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IsRequireAuthentication(&a[0].lVal); }
HRESULT t84(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.CheckPassword(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t85(IGif89a3& o, VARIANT* a) { a[3].vt = VT_I4; return o.SetIPAddress(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &a[3].lVal); }
HRESULT t86(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I2; a[1].vt = VT_I2; a[2].vt = VT_I2; a[3].vt = VT_I2; a[4].vt = VT_I2; a[5].vt = VT_I2; a[6].vt = VT_I2; a[7].vt = VT_I4; return o.GetTime(&a[0].iVal, &a[1].iVal, &a[2].iVal, &a[3].iVal, &a[4].iVal, &a[5].iVal, &a[6].iVal, &a[7].lVal); }
HRESULT t87(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I2; return o.GetUserCount(&a[0].iVal); }
HRESULT t88(IGif89a3& o, VARIANT* a) { a[1].vt = VT_BSTR; a[2].vt = VT_BSTR; a[3].vt = VT_I2; a[4].vt = VT_I4; return o.GetUser(a[0].iVal, &a[1].bstrVal, &a[2].bstrVal, &a[3].iVal, &a[4].lVal); }
HRESULT t89(IGif89a3& o, VARIANT* a) { a[1].vt = VT_I4; return o.DeleteUser(a[0].iVal, &a[1].lVal); }
HRESULT t90(IGif89a3& o, VARIANT* a) { a[3].vt = VT_I4; return o.AddUser(a[0].bstrVal, a[1].bstrVal, a[2].iVal, &a[3].lVal); }
HRESULT t91(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.GetCSVersion(&a[0].bstrVal); }
HRESULT t92(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_AVIBytesWritten(&a[0].lVal); }
HRESULT t93(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Status(&a[0].lVal); }
HRESULT t94(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.ProbeCamera(&a[0].lVal); }
HRESULT t95(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Mirror(&a[0].lVal); }
HRESULT t96(IGif89a3& o, VARIANT* a) { return o.put_Mirror(a[0].lVal); }
HRESULT t97(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_MainhWnd(&a[0].lVal); }
HRESULT t98(IGif89a3& o, VARIANT* a) { return o.put_MainhWnd(a[0].lVal); }
HRESULT t99(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_CtrlIndex(&a[0].lVal); }
HRESULT t100(IGif89a3& o, VARIANT* a) { return o.put_CtrlIndex(a[0].lVal); }
HRESULT t101(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_MinDiskSpace(&a[0].lVal); }
HRESULT t102(IGif89a3& o, VARIANT* a) { return o.put_MinDiskSpace(a[0].lVal); }
HRESULT t103(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BOOL; return o.get_Recording(&a[0].boolVal); }
HRESULT t104(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BOOL; return o.get_RecordingInit(&a[0].boolVal); }
HRESULT t105(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_KBytesPerSecond(&a[0].lVal); }
HRESULT t106(IGif89a3& o, VARIANT* a) { return o.put_KBytesPerSecond(a[0].lVal); }
HRESULT t107(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_DisplayDateMode(&a[0].lVal); }
HRESULT t108(IGif89a3& o, VARIANT* a) { return o.put_DisplayDateMode(a[0].lVal); }
HRESULT t109(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_MotionDetectMode(&a[0].lVal); }
HRESULT t110(IGif89a3& o, VARIANT* a) { return o.put_MotionDetectMode(a[0].lVal); }
HRESULT t111(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_MotionSensitivity(&a[0].lVal); }
HRESULT t112(IGif89a3& o, VARIANT* a) { return o.put_MotionSensitivity(a[0].lVal); }
HRESULT t113(IGif89a3& o, VARIANT* a) { return o.StopRecordingImmediately(); }
HRESULT t114(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_EMailFileName(&a[0].bstrVal); }
HRESULT t115(IGif89a3& o, VARIANT* a) { return o.put_EMailFileName(a[0].bstrVal); }
HRESULT t116(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_EMailhWnd(&a[0].lVal); }
HRESULT t117(IGif89a3& o, VARIANT* a) { return o.put_EMailhWnd(a[0].lVal); }
HRESULT t118(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.CheckPasswordBroadcast(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t119(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_IsRequireAuthenticationBroadcast(&a[0].lVal); }
HRESULT t120(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_TCPMode(&a[0].lVal); }
HRESULT t121(IGif89a3& o, VARIANT* a) { return o.put_TCPMode(a[0].lVal); }
HRESULT t122(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BOOL; return o.get_Active(&a[0].boolVal); }
HRESULT t123(IGif89a3& o, VARIANT* a) { return o.put_Active(a[0].boolVal); }
HRESULT t124(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_ProxyFlag(&a[0].lVal); }
HRESULT t125(IGif89a3& o, VARIANT* a) { return o.put_ProxyFlag(a[0].lVal); }
HRESULT t126(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_ProxyServer(&a[0].bstrVal); }
HRESULT t127(IGif89a3& o, VARIANT* a) { return o.put_ProxyServer(a[0].bstrVal); }
HRESULT t128(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_ProxyPort(&a[0].lVal); }
HRESULT t129(IGif89a3& o, VARIANT* a) { return o.put_ProxyPort(a[0].lVal); }
HRESULT t130(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_RemoteWeb(&a[0].lVal); }
HRESULT t131(IGif89a3& o, VARIANT* a) { return o.put_RemoteWeb(a[0].lVal); }
HRESULT t132(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_ImageUpload(&a[0].lVal); }
HRESULT t133(IGif89a3& o, VARIANT* a) { return o.put_ImageUpload(a[0].lVal); }
HRESULT t134(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.CaptureEx(a[0].lVal, a[1].lVal, &a[2].lVal); }
HRESULT t135(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_SendMailID(&a[0].bstrVal); }
HRESULT t136(IGif89a3& o, VARIANT* a) { return o.put_SendMailID(a[0].bstrVal); }
HRESULT t137(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_SendMailPWD(&a[0].bstrVal); }
HRESULT t138(IGif89a3& o, VARIANT* a) { return o.put_SendMailPWD(a[0].bstrVal); }
HRESULT t139(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_MailServer(&a[0].bstrVal); }
HRESULT t140(IGif89a3& o, VARIANT* a) { return o.put_MailServer(a[0].bstrVal); }
HRESULT t141(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_SendTo(&a[0].bstrVal); }
HRESULT t142(IGif89a3& o, VARIANT* a) { return o.put_SendTo(a[0].bstrVal); }
HRESULT t143(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_From(&a[0].bstrVal); }
HRESULT t144(IGif89a3& o, VARIANT* a) { return o.put_From(a[0].bstrVal); }
HRESULT t145(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_Subject(&a[0].bstrVal); }
HRESULT t146(IGif89a3& o, VARIANT* a) { return o.put_Subject(a[0].bstrVal); }
HRESULT t147(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_MessageText(&a[0].bstrVal); }
HRESULT t148(IGif89a3& o, VARIANT* a) { return o.put_MessageText(a[0].bstrVal); }
HRESULT t149(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_AttachmentCount(&a[0].lVal); }
HRESULT t150(IGif89a3& o, VARIANT* a) { return o.put_AttachmentCount(a[0].lVal); }
HRESULT t151(IGif89a3& o, VARIANT* a) { a[1].vt = VT_BSTR; return o.get_Attachments(a[0].lVal, &a[1].bstrVal); }
HRESULT t152(IGif89a3& o, VARIANT* a) { return o.put_Attachments(a[0].lVal, a[1].bstrVal); }
HRESULT t153(IGif89a3& o, VARIANT* a) { return o.DoEvents(); }
HRESULT t154(IGif89a3& o, VARIANT* a) { return o.Send(); }
HRESULT t155(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_EmailImage(&a[0].lVal); }
HRESULT t156(IGif89a3& o, VARIANT* a) { return o.put_EmailImage(a[0].lVal); }
HRESULT t157(IGif89a3& o, VARIANT* a) { a[1].vt = VT_I4; return o.SetEmailImage(a[0].lVal, &a[1].lVal); }
HRESULT t158(IGif89a3& o, VARIANT* a) { a[1].vt = VT_I4; return o.SetImageUpload(a[0].lVal, &a[1].lVal); }
HRESULT t159(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.CheckPasswordMulticast(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t160(IGif89a3& o, VARIANT* a) { a[3].vt = VT_I4; return o.SetIPAddressMulticast(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &a[3].lVal); }
HRESULT t161(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_LUUIDNum(&a[0].lVal); }
HRESULT t162(IGif89a3& o, VARIANT* a) { return o.put_LUUIDNum(a[0].lVal); }
HRESULT t163(IGif89a3& o, VARIANT* a) { a[1].vt = VT_BSTR; return o.GetLocalUUID(a[0].lVal, &a[1].bstrVal); }
HRESULT t164(IGif89a3& o, VARIANT* a) { return o.SetLocalUUID(a[0].lVal, a[1]); }
HRESULT t165(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.SearchCameraMulticast(&a[0].lVal); }
HRESULT t166(IGif89a3& o, VARIANT* a) { return o.put_Set4XXStatus(a[0].lVal); }
HRESULT t167(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_test(&a[0].lVal); }
HRESULT t168(IGif89a3& o, VARIANT* a) { return o.put_test(a[0].lVal); }
HRESULT t169(IGif89a3& o, VARIANT* a) { a[1].vt = VT_BSTR; return o.GetQ4xxValue(a[0].lVal, &a[1].bstrVal); }
HRESULT t170(IGif89a3& o, VARIANT* a) { a[3].vt = VT_I4; return o.SetQ4xxValue(a[0].lVal, a[1], a[2].lVal, &a[3].lVal); }
HRESULT t171(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.chkQ4xxIDPWD(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t172(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.SetQ4xxIDPWD(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t173(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_PT_Support(&a[0].lVal); }
HRESULT t174(IGif89a3& o, VARIANT* a) { return o.put_PT_Support(a[0].lVal); }
HRESULT t175(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Wireless_Support(&a[0].lVal); }
HRESULT t176(IGif89a3& o, VARIANT* a) { return o.put_Wireless_Support(a[0].lVal); }
HRESULT t177(IGif89a3& o, VARIANT* a) { a[2].vt = VT_I4; return o.Qrb4XXLogin(a[0].bstrVal, a[1].bstrVal, &a[2].lVal); }
HRESULT t178(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.ProbeCameraQrb4XX(&a[0].lVal); }
HRESULT t179(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.GetQrb4xxPort(&a[0].lVal); }
HRESULT t180(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Qrb4xxSPort(&a[0].lVal); }
HRESULT t181(IGif89a3& o, VARIANT* a) { return o.put_Qrb4xxSPort(a[0].lVal); }
HRESULT t182(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Qrb4xxCPort(&a[0].lVal); }
HRESULT t183(IGif89a3& o, VARIANT* a) { return o.put_Qrb4xxCPort(a[0].lVal); }
HRESULT t184(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.GetQrx4XXHName(&a[0].lVal); }
HRESULT t185(IGif89a3& o, VARIANT* a) { a[0].vt = VT_BSTR; return o.get_m_sQrb4XXHName(&a[0].bstrVal); }
HRESULT t186(IGif89a3& o, VARIANT* a) { return o.put_m_sQrb4XXHName(a[0].bstrVal); }
HRESULT t187(IGif89a3& o, VARIANT* a) { a[0].vt = VT_I4; return o.get_Qrb4xxIPort(&a[0].lVal); }
HRESULT t188(IGif89a3& o, VARIANT* a) { return o.put_Qrb4xxIPort(a[0].lVal); }
HRESULT t189(IGif89a3& o, VARIANT* a) { a[1].vt = VT_I4; return o.Qrb4XXAudioON(a[0].bstrVal, &a[1].lVal); }

}  // namespace

const Member kMembers[] = {
    {-514, Kind::kPut, "Enabled", std::span<const Param>(p0), t0},
    {-514, Kind::kGet, "Enabled", std::span<const Param>(p1), t1},
    {-515, Kind::kGet, "Window", std::span<const Param>(p2), t2},
    {1, Kind::kMethod, "Play", std::span<const Param>(), t3},
    {2, Kind::kMethod, "Stop", std::span<const Param>(), t4},
    {10, Kind::kGet, "FrameRate", std::span<const Param>(p5), t5},
    {11, Kind::kGet, "RemoteHost", std::span<const Param>(p6), t6},
    {11, Kind::kPut, "RemoteHost", std::span<const Param>(p7), t7},
    {12, Kind::kGet, "RemotePort", std::span<const Param>(p8), t8},
    {12, Kind::kPut, "RemotePort", std::span<const Param>(p9), t9},
    {13, Kind::kGet, "Timeout", std::span<const Param>(p10), t10},
    {13, Kind::kPut, "Timeout", std::span<const Param>(p11), t11},
    {14, Kind::kGet, "PreviewFrameRate", std::span<const Param>(p12), t12},
    {14, Kind::kPut, "PreviewFrameRate", std::span<const Param>(p13), t13},
    {15, Kind::kGet, "RotateAngle", std::span<const Param>(p14), t14},
    {15, Kind::kPut, "RotateAngle", std::span<const Param>(p15), t15},
    {16, Kind::kMethod, "GetRealTimeData", std::span<const Param>(p16), t16},
    {17, Kind::kGet, "Second", std::span<const Param>(p17), t17},
    {18, Kind::kGet, "Minute", std::span<const Param>(p18), t18},
    {19, Kind::kGet, "Hour", std::span<const Param>(p19), t19},
    {20, Kind::kGet, "Date", std::span<const Param>(p20), t20},
    {21, Kind::kGet, "Month", std::span<const Param>(p21), t21},
    {22, Kind::kGet, "Day", std::span<const Param>(p22), t22},
    {23, Kind::kGet, "Year", std::span<const Param>(p23), t23},
    {24, Kind::kGet, "TimeString", std::span<const Param>(p24), t24},
    {25, Kind::kGet, "IOIn1", std::span<const Param>(p25), t25},
    {26, Kind::kGet, "IOIn2", std::span<const Param>(p26), t26},
    {27, Kind::kGet, "IOOut1", std::span<const Param>(p27), t27},
    {27, Kind::kPut, "IOOut1", std::span<const Param>(p28), t28},
    {28, Kind::kGet, "IOOut2", std::span<const Param>(p29), t29},
    {28, Kind::kPut, "IOOut2", std::span<const Param>(p30), t30},
    {29, Kind::kMethod, "StartRecording", std::span<const Param>(), t31},
    {30, Kind::kMethod, "StopRecording", std::span<const Param>(), t32},
    {31, Kind::kGet, "AVIFileName", std::span<const Param>(p33), t33},
    {31, Kind::kPut, "AVIFileName", std::span<const Param>(p34), t34},
    {32, Kind::kGet, "PreviewWidth", std::span<const Param>(p35), t35},
    {32, Kind::kPut, "PreviewWidth", std::span<const Param>(p36), t36},
    {33, Kind::kGet, "PreviewHeight", std::span<const Param>(p37), t37},
    {33, Kind::kPut, "PreviewHeight", std::span<const Param>(p38), t38},
    {34, Kind::kMethod, "Reset", std::span<const Param>(p39), t39},
    {35, Kind::kMethod, "FactoryReset", std::span<const Param>(p40), t40},
    {36, Kind::kMethod, "RequestDownload", std::span<const Param>(p41), t41},
    {37, Kind::kMethod, "GetConfig", std::span<const Param>(p42), t42},
    {38, Kind::kMethod, "SetConfig", std::span<const Param>(p43), t43},
    {39, Kind::kGet, "MACAddress", std::span<const Param>(p44), t44},
    {39, Kind::kPut, "MACAddress", std::span<const Param>(p45), t45},
    {40, Kind::kGet, "VersionInfo", std::span<const Param>(p46), t46},
    {42, Kind::kGet, "ErrCode", std::span<const Param>(p47), t47},
    {43, Kind::kGet, "IsConnected", std::span<const Param>(p48), t48},
    {44, Kind::kGet, "IsImageConnected", std::span<const Param>(p49), t49},
    {45, Kind::kGet, "IsRealTimeDataConnected", std::span<const Param>(p50), t50},
    {100, Kind::kMethod, "SearchCamera", std::span<const Param>(p51), t51},
    {101, Kind::kGet, "SearchCount", std::span<const Param>(p52), t52},
    {103, Kind::kGet, "FoundDevHWVersion", std::span<const Param>(p53), t53},
    {104, Kind::kGet, "FoundDevROMVersion", std::span<const Param>(p54), t54},
    {105, Kind::kGet, "FoundDevFWVersion", std::span<const Param>(p55), t55},
    {106, Kind::kGet, "FoundDevIPAddress", std::span<const Param>(p56), t56},
    {107, Kind::kGet, "FoundDevUpTime", std::span<const Param>(p57), t57},
    {108, Kind::kGet, "FoundDevServerModel", std::span<const Param>(p58), t58},
    {109, Kind::kGet, "FoundDevServerName", std::span<const Param>(p59), t59},
    {110, Kind::kGet, "FoundDevLocation", std::span<const Param>(p60), t60},
    {111, Kind::kGet, "FoundDevServerStatus", std::span<const Param>(p61), t61},
    {112, Kind::kGet, "FoundDevProtocol", std::span<const Param>(p62), t62},
    {113, Kind::kGet, "FoundIPAddress", std::span<const Param>(p63), t63},
    {114, Kind::kGet, "FoundSubnetMask", std::span<const Param>(p64), t64},
    {115, Kind::kGet, "FoundDefaultGateway", std::span<const Param>(p65), t65},
    {116, Kind::kGet, "FoundIndex", std::span<const Param>(p66), t66},
    {116, Kind::kPut, "FoundIndex", std::span<const Param>(p67), t67},
    {117, Kind::kGet, "FoundDevMACAddress", std::span<const Param>(p68), t68},
    {118, Kind::kMethod, "GetConfigValue", std::span<const Param>(p69), t69},
    {119, Kind::kMethod, "SetConfigValue", std::span<const Param>(p70), t70},
    {120, Kind::kMethod, "SetImageConfig", std::span<const Param>(p71), t71},
    {121, Kind::kMethod, "SetTime", std::span<const Param>(p72), t72},
    {122, Kind::kMethod, "Capture", std::span<const Param>(p73), t73},
    {123, Kind::kGet, "DeviceSerialNo", std::span<const Param>(p74), t74},
    {123, Kind::kPut, "DeviceSerialNo", std::span<const Param>(p75), t75},
    {124, Kind::kGet, "AuthType", std::span<const Param>(p76), t76},
    {124, Kind::kPut, "AuthType", std::span<const Param>(p77), t77},
    {125, Kind::kGet, "UserName", std::span<const Param>(p78), t78},
    {125, Kind::kPut, "UserName", std::span<const Param>(p79), t79},
    {126, Kind::kGet, "Password", std::span<const Param>(p80), t80},
    {126, Kind::kPut, "Password", std::span<const Param>(p81), t81},
    {127, Kind::kMethod, "GetConfigValueBSTR", std::span<const Param>(p82), t82},
    {128, Kind::kGet, "IsRequireAuthentication", std::span<const Param>(p83), t83},
    {129, Kind::kMethod, "CheckPassword", std::span<const Param>(p84), t84},
    {130, Kind::kMethod, "SetIPAddress", std::span<const Param>(p85), t85},
    {131, Kind::kMethod, "GetTime", std::span<const Param>(p86), t86},
    {132, Kind::kMethod, "GetUserCount", std::span<const Param>(p87), t87},
    {133, Kind::kMethod, "GetUser", std::span<const Param>(p88), t88},
    {134, Kind::kMethod, "DeleteUser", std::span<const Param>(p89), t89},
    {135, Kind::kMethod, "AddUser", std::span<const Param>(p90), t90},
    {136, Kind::kMethod, "GetCSVersion", std::span<const Param>(p91), t91},
    {137, Kind::kGet, "AVIBytesWritten", std::span<const Param>(p92), t92},
    {138, Kind::kGet, "Status", std::span<const Param>(p93), t93},
    {139, Kind::kMethod, "ProbeCamera", std::span<const Param>(p94), t94},
    {141, Kind::kGet, "Mirror", std::span<const Param>(p95), t95},
    {141, Kind::kPut, "Mirror", std::span<const Param>(p96), t96},
    {142, Kind::kGet, "MainhWnd", std::span<const Param>(p97), t97},
    {142, Kind::kPut, "MainhWnd", std::span<const Param>(p98), t98},
    {143, Kind::kGet, "CtrlIndex", std::span<const Param>(p99), t99},
    {143, Kind::kPut, "CtrlIndex", std::span<const Param>(p100), t100},
    {144, Kind::kGet, "MinDiskSpace", std::span<const Param>(p101), t101},
    {144, Kind::kPut, "MinDiskSpace", std::span<const Param>(p102), t102},
    {145, Kind::kGet, "Recording", std::span<const Param>(p103), t103},
    {146, Kind::kGet, "RecordingInit", std::span<const Param>(p104), t104},
    {147, Kind::kGet, "KBytesPerSecond", std::span<const Param>(p105), t105},
    {147, Kind::kPut, "KBytesPerSecond", std::span<const Param>(p106), t106},
    {148, Kind::kGet, "DisplayDateMode", std::span<const Param>(p107), t107},
    {148, Kind::kPut, "DisplayDateMode", std::span<const Param>(p108), t108},
    {149, Kind::kGet, "MotionDetectMode", std::span<const Param>(p109), t109},
    {149, Kind::kPut, "MotionDetectMode", std::span<const Param>(p110), t110},
    {150, Kind::kGet, "MotionSensitivity", std::span<const Param>(p111), t111},
    {150, Kind::kPut, "MotionSensitivity", std::span<const Param>(p112), t112},
    {151, Kind::kMethod, "StopRecordingImmediately", std::span<const Param>(), t113},
    {152, Kind::kGet, "EMailFileName", std::span<const Param>(p114), t114},
    {152, Kind::kPut, "EMailFileName", std::span<const Param>(p115), t115},
    {153, Kind::kGet, "EMailhWnd", std::span<const Param>(p116), t116},
    {153, Kind::kPut, "EMailhWnd", std::span<const Param>(p117), t117},
    {154, Kind::kMethod, "CheckPasswordBroadcast", std::span<const Param>(p118), t118},
    {155, Kind::kGet, "IsRequireAuthenticationBroadcast", std::span<const Param>(p119), t119},
    {156, Kind::kGet, "TCPMode", std::span<const Param>(p120), t120},
    {156, Kind::kPut, "TCPMode", std::span<const Param>(p121), t121},
    {157, Kind::kGet, "Active", std::span<const Param>(p122), t122},
    {157, Kind::kPut, "Active", std::span<const Param>(p123), t123},
    {158, Kind::kGet, "ProxyFlag", std::span<const Param>(p124), t124},
    {158, Kind::kPut, "ProxyFlag", std::span<const Param>(p125), t125},
    {159, Kind::kGet, "ProxyServer", std::span<const Param>(p126), t126},
    {159, Kind::kPut, "ProxyServer", std::span<const Param>(p127), t127},
    {160, Kind::kGet, "ProxyPort", std::span<const Param>(p128), t128},
    {160, Kind::kPut, "ProxyPort", std::span<const Param>(p129), t129},
    {161, Kind::kGet, "RemoteWeb", std::span<const Param>(p130), t130},
    {161, Kind::kPut, "RemoteWeb", std::span<const Param>(p131), t131},
    {162, Kind::kGet, "ImageUpload", std::span<const Param>(p132), t132},
    {162, Kind::kPut, "ImageUpload", std::span<const Param>(p133), t133},
    {163, Kind::kMethod, "CaptureEx", std::span<const Param>(p134), t134},
    {164, Kind::kGet, "SendMailID", std::span<const Param>(p135), t135},
    {164, Kind::kPut, "SendMailID", std::span<const Param>(p136), t136},
    {165, Kind::kGet, "SendMailPWD", std::span<const Param>(p137), t137},
    {165, Kind::kPut, "SendMailPWD", std::span<const Param>(p138), t138},
    {166, Kind::kGet, "MailServer", std::span<const Param>(p139), t139},
    {166, Kind::kPut, "MailServer", std::span<const Param>(p140), t140},
    {167, Kind::kGet, "SendTo", std::span<const Param>(p141), t141},
    {167, Kind::kPut, "SendTo", std::span<const Param>(p142), t142},
    {168, Kind::kGet, "From", std::span<const Param>(p143), t143},
    {168, Kind::kPut, "From", std::span<const Param>(p144), t144},
    {169, Kind::kGet, "Subject", std::span<const Param>(p145), t145},
    {169, Kind::kPut, "Subject", std::span<const Param>(p146), t146},
    {170, Kind::kGet, "MessageText", std::span<const Param>(p147), t147},
    {170, Kind::kPut, "MessageText", std::span<const Param>(p148), t148},
    {171, Kind::kGet, "AttachmentCount", std::span<const Param>(p149), t149},
    {171, Kind::kPut, "AttachmentCount", std::span<const Param>(p150), t150},
    {172, Kind::kGet, "Attachments", std::span<const Param>(p151), t151},
    {172, Kind::kPut, "Attachments", std::span<const Param>(p152), t152},
    {173, Kind::kMethod, "DoEvents", std::span<const Param>(), t153},
    {174, Kind::kMethod, "Send", std::span<const Param>(), t154},
    {175, Kind::kGet, "EmailImage", std::span<const Param>(p155), t155},
    {175, Kind::kPut, "EmailImage", std::span<const Param>(p156), t156},
    {176, Kind::kMethod, "SetEmailImage", std::span<const Param>(p157), t157},
    {177, Kind::kMethod, "SetImageUpload", std::span<const Param>(p158), t158},
    {178, Kind::kMethod, "CheckPasswordMulticast", std::span<const Param>(p159), t159},
    {179, Kind::kMethod, "SetIPAddressMulticast", std::span<const Param>(p160), t160},
    {180, Kind::kGet, "LUUIDNum", std::span<const Param>(p161), t161},
    {180, Kind::kPut, "LUUIDNum", std::span<const Param>(p162), t162},
    {181, Kind::kMethod, "GetLocalUUID", std::span<const Param>(p163), t163},
    {182, Kind::kMethod, "SetLocalUUID", std::span<const Param>(p164), t164},
    {183, Kind::kMethod, "SearchCameraMulticast", std::span<const Param>(p165), t165},
    {184, Kind::kPut, "Set4XXStatus", std::span<const Param>(p166), t166},
    {185, Kind::kGet, "test", std::span<const Param>(p167), t167},
    {185, Kind::kPut, "test", std::span<const Param>(p168), t168},
    {186, Kind::kMethod, "GetQ4xxValue", std::span<const Param>(p169), t169},
    {187, Kind::kMethod, "SetQ4xxValue", std::span<const Param>(p170), t170},
    {188, Kind::kMethod, "chkQ4xxIDPWD", std::span<const Param>(p171), t171},
    {189, Kind::kMethod, "SetQ4xxIDPWD", std::span<const Param>(p172), t172},
    {190, Kind::kGet, "PT_Support", std::span<const Param>(p173), t173},
    {190, Kind::kPut, "PT_Support", std::span<const Param>(p174), t174},
    {191, Kind::kGet, "Wireless_Support", std::span<const Param>(p175), t175},
    {191, Kind::kPut, "Wireless_Support", std::span<const Param>(p176), t176},
    {192, Kind::kMethod, "Qrb4XXLogin", std::span<const Param>(p177), t177},
    {193, Kind::kMethod, "ProbeCameraQrb4XX", std::span<const Param>(p178), t178},
    {194, Kind::kMethod, "GetQrb4xxPort", std::span<const Param>(p179), t179},
    {195, Kind::kGet, "Qrb4xxSPort", std::span<const Param>(p180), t180},
    {195, Kind::kPut, "Qrb4xxSPort", std::span<const Param>(p181), t181},
    {196, Kind::kGet, "Qrb4xxCPort", std::span<const Param>(p182), t182},
    {196, Kind::kPut, "Qrb4xxCPort", std::span<const Param>(p183), t183},
    {197, Kind::kMethod, "GetQrx4XXHName", std::span<const Param>(p184), t184},
    {198, Kind::kGet, "m_sQrb4XXHName", std::span<const Param>(p185), t185},
    {198, Kind::kPut, "m_sQrb4XXHName", std::span<const Param>(p186), t186},
    {199, Kind::kGet, "Qrb4xxIPort", std::span<const Param>(p187), t187},
    {199, Kind::kPut, "Qrb4xxIPort", std::span<const Param>(p188), t188},
    {200, Kind::kMethod, "Qrb4XXAudioON", std::span<const Param>(p189), t189},
};

std::span<const Member> MemberTable() { return kMembers; }

}  // namespace control
