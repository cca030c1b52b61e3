// Placeholders that keep the export table complete until these exports are
// built; delete each one as its real definition lands.
#include "TellvarSDK.h"

// Gives the caller's pointer back without writing through it, so the buffer keeps what it held and
// a null comes back as null. A host that prints the buffer must have initialised it.
TVSDK_API char* TVSDK_CALL GetParameterName(int32_t, char* name) { return name; }
TVSDK_API char* TVSDK_CALL GetParameterUnits(int32_t, char* units) { return units; }
// The double takes 8 bytes and the pointer 4 under 32-bit stdcall, so the parameter list must stay
// as it is: the decorated name carries that total of 12.
TVSDK_API char* TVSDK_CALL GetFuelStatusStr(double, char* text) { return text; }
// Takes any value and changes no state, as do the other setters here.
TVSDK_API void TVSDK_CALL SetUnits(int32_t) {}
TVSDK_API void TVSDK_CALL SetTempUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetTempUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetVelocityUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetVelocityUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetAngleVelocityUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetAngleVelocityUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetDistanceUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetDistanceUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetVoltageUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetVoltageUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetAccelerationUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetAccelerationUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetMassFlowUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetMassFlowUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetPressureUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetPressureUnitStr(char* text) { return text; }
TVSDK_API void TVSDK_CALL SetAngleUnit(int32_t) {}
TVSDK_API char* TVSDK_CALL GetAngleUnitStr(char* text) { return text; }
// The fields are not dereferenced, so a null there has no effect either.
TVSDK_API char* TVSDK_CALL GetTimeStr(const DateTimeFields*, char* text, int32_t) { return text; }
TVSDK_API char* TVSDK_CALL GetDateStr(const DateTimeFields*, char* text, int32_t) { return text; }
