// The catalogue of logged parameters: parameter codes 0 to 24 with their PIDs,
// names, scaling and unit categories; the interval flags; fuel-status texts.
#ifndef TVSDK_STORES_CATALOGUE_H
#define TVSDK_STORES_CATALOGUE_H

#include <cstdint>

#include "TellvarSDK.h"

namespace tv {

constexpr double kNoDataValue = TVSDK_NO_DATA_VALUE;
constexpr int32_t kFuelSystemStatusCode = TVSDK_PARAM_FUEL_SYSTEM_STATUS;

int32_t ParameterCodeFromPid(uint32_t pid);       // -1 when unknown
int32_t PidFromParameterCode(int32_t code);       // -1 outside 0..24
int32_t IntervalSecondsFromFlag(uint32_t flag);   // -1 when unknown
int32_t IntervalFlagFromSeconds(int32_t seconds); // -1 when unknown (1 s included)

// Engineering value of a raw sample; kNoDataValue passes through.
double ScaleRawValue(int32_t code, double raw);
// Converts a scaled value of parameter `code` into the selected unit of its
// category; codes without a unit category are returned unchanged.
double ConvertParameterValue(int32_t code, double scaled);

// Short text of a status byte (limit 10; "-----" for no known bit).
char* FuelStatusShortText(int32_t statusByte, char* buffer);
// Long text of a status byte (limit 150).
char* FuelStatusLongText(int32_t statusByte, char* buffer);

// The texts behind GetParameterName (50 bytes), GetParameterUnits (20 bytes;
// codes outside 1..24 leave the buffer alone) and GetFuelStatusStr (22 bytes).
char* ParameterNameText(int32_t code, char* buffer);
char* ParameterUnitText(int32_t code, char* buffer);
char* FuelStatusValueText(double value, char* buffer);

}  // namespace tv

#endif
