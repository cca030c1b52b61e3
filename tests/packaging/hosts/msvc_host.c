/* A host as MSVC compiles one, without a C runtime: the entry point's return
 * value is the exit code. 42 says every call went through the import library
 * to the DLL and came back right. */
typedef unsigned char TvBool;

__declspec(dllimport) void __stdcall GetSDKVersion(char* version, char* date);
__declspec(dllimport) int __stdcall GetNumTripRecs(void);
__declspec(dllimport) void __stdcall SetUnits(int preset);
__declspec(dllimport) char* __stdcall GetTempUnitStr(char* text);

int __stdcall HostEntry(void) {
  char version[32];
  char date[100];
  char unit[20];
  version[0] = 0;
  unit[0] = 0;
  GetSDKVersion(version, date);
  if (version[0] != '1' || version[1] != '.') return 2;
  if (GetNumTripRecs() != 0) return 3;
  SetUnits(2);  /* US customary: degrees Fahrenheit */
  GetTempUnitStr(unit);
  if ((unsigned char)unit[0] != 0xB0 || unit[1] != 'F' || unit[2] != 0) return 4;
  return 42;
}
