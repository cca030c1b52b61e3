// Conversions from each category's native unit into the current selection,
// and from an explicitly named unit into the native one. Plain binary64
// arithmetic in a fixed order so that both builds give the same bits.
#ifndef TVSDK_UNITS_CONVERT_H
#define TVSDK_UNITS_CONVERT_H

#include <cstdint>

#include "units/units.h"

namespace tv {

double ConvertTemperature(double celsius);
double ConvertVelocity(double kph);
double ConvertAngleVelocity(double rpm);
double ConvertDistance(double km);
double ConvertVoltage(double volts);
double ConvertAcceleration(double g);
double ConvertMassFlow(double gramsPerSecond);
double ConvertPressure(double kilopascal);
double ConvertAngle(double degrees);

// The conversion of `category` by its current selection (one of the nine above).
double ConvertFromNative(UnitCategory category, double value);

double VelocityToKph(double value, int32_t unit);
double AccelerationToG(double value, int32_t unit);

}  // namespace tv

#endif
