// Parameter name, unit and fuel-status exports; they leave the last result
// code alone and cannot throw.
#include "TellvarSDK.h"
#include "stores/catalogue.h"

TVSDK_API char* TVSDK_CALL GetParameterName(int32_t code, char* name) {
  return name ? tv::ParameterNameText(code, name) : name;
}

TVSDK_API char* TVSDK_CALL GetParameterUnits(int32_t code, char* units) {
  return units ? tv::ParameterUnitText(code, units) : units;
}

TVSDK_API char* TVSDK_CALL GetFuelStatusStr(double value, char* text) {
  return text ? tv::FuelStatusValueText(value, text) : text;
}
