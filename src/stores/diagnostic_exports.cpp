// Diagnostic log exports: trouble codes by arrival index, their texts, and the
// freeze frame decoded by the OBD-II mode 1 rules into the selected units.
#include <cstdint>
#include <cstring>

#include "TellvarSDK.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "stores/catalogue.h"
#include "stores/diagnostic_store.h"
#include "units/convert.h"
#include "units/datetime.h"

namespace {

constexpr char kNoText[] = TVSDK_NO_TEXT;

void WriteNoText(char* buffer) { std::memcpy(buffer, kNoText, sizeof kNoText); }

double FuelTrim(double v) { return (v - 128.0) * 0.78125; }

void ApplyItem(uint32_t pid, uint32_t raw, DiagnosticRecord* record) {
  const double v = static_cast<double>(raw);
  switch (pid) {
    case 3:
      // Both systems are always written, a second byte of 0 included.
      tv::FuelStatusLongText(static_cast<int32_t>(raw & 0xFF), record->fuelSystem1Status);
      tv::FuelStatusLongText(static_cast<int32_t>((raw >> 8) & 0xFF), record->fuelSystem2Status);
      break;
    case 4: record->engineLoad = v * 0.39215686274509803; break;
    case 5: record->coolantTemperature = tv::ConvertTemperature(v - 40.0); break;
    case 6: record->shortTermFuelTrimBank1 = FuelTrim(v); break;
    case 7: record->longTermFuelTrimBank1 = FuelTrim(v); break;
    case 8: record->shortTermFuelTrimBank2 = FuelTrim(v); break;
    case 9: record->longTermFuelTrimBank2 = FuelTrim(v); break;
    case 10: record->fuelPressure = tv::ConvertPressure(v * 3.0); break;
    case 11: record->intakeManifoldPressure = tv::ConvertPressure(v); break;
    case 12: record->engineSpeed = tv::ConvertAngleVelocity(v * 0.25); break;
    case 13: record->vehicleSpeed = tv::ConvertVelocity(v); break;
    default: break;
  }
}

}  // namespace

TVSDK_API int32_t TVSDK_CALL GetNumDiagnosticRecs(void) { return tv::Diagnostics().GetNumRecs(); }

TVSDK_API TvBool TVSDK_CALL GetTroubleCode(int32_t index, uint32_t* code) {
  uint32_t number = 0;
  if (!code || !tv::Diagnostics().TroubleCodeAt(index, nullptr, &number)) return 0;
  *code = number;
  return 1;
}

TVSDK_API TvBool TVSDK_CALL GetTroubleCodeStr(int32_t index, char* text) {
  return tv::Guarded<TvBool>(0, [&]() -> TvBool {
    uint32_t number = 0;
    if (!text || !tv::Diagnostics().TroubleCodeAt(index, nullptr, &number)) return 0;
    return tv::LoadTroubleCodeText(number, text) ? 1 : 0;
  });
}

TVSDK_API char* TVSDK_CALL GetDiagnosticDescription(int32_t index, char* text) {
  if (!text) return text;
  WriteNoText(text);
  tv::GuardedVoid([&] {
    uint32_t number = 0;
    if (tv::Diagnostics().TroubleCodeAt(index, nullptr, &number)) {
      tv::LoadTroubleCodeDescription(number, text);
    }
  });
  return text;
}

TVSDK_API TvBool TVSDK_CALL GetDiagnosticRecord(int32_t index, DiagnosticRecord* record) {
  return tv::Guarded<TvBool>(0, [&]() -> TvBool {
    const tv::DiagnosticStore& store = tv::Diagnostics();
    uint32_t stamp = 0;
    uint32_t number = 0;
    if (!record || !store.TroubleCodeAt(index, &stamp, &number)) return 0;

    WriteNoText(record->description);
    WriteNoText(record->fuelSystem1Status);
    WriteNoText(record->fuelSystem2Status);
    // Members of the packed record are assigned, never addressed.
    record->fuelPressure = tv::kNoDataValue;
    record->intakeManifoldPressure = tv::kNoDataValue;
    record->coolantTemperature = tv::kNoDataValue;
    record->engineLoad = tv::kNoDataValue;
    record->engineSpeed = tv::kNoDataValue;
    record->vehicleSpeed = tv::kNoDataValue;
    record->shortTermFuelTrimBank1 = tv::kNoDataValue;
    record->shortTermFuelTrimBank2 = tv::kNoDataValue;
    record->longTermFuelTrimBank1 = tv::kNoDataValue;
    record->longTermFuelTrimBank2 = tv::kNoDataValue;
    record->dateTime = tv::TimeToDateTimeFields(stamp);
    // An empty text rather than the host's old bytes when the number has none.
    if (!tv::LoadTroubleCodeText(number, record->troubleCodeText)) {
      record->troubleCodeText[0] = '\0';
    }
    tv::LoadTroubleCodeDescription(number, record->description);

    // The frame's last item of each PID, which is what applying every item
    // in order leaves; reads cost the same however long the frame is.
    const tv::FreezeFrameValues* frame = store.FreezeFrameValuesOf(number);
    if (frame == nullptr) return 0;
    for (uint32_t pid = tv::FreezeFrameValues::kFirstPid; pid <= tv::FreezeFrameValues::kLastPid;
         ++pid) {
      const uint32_t slot = pid - tv::FreezeFrameValues::kFirstPid;
      if (frame->present[slot]) ApplyItem(pid, frame->raw[slot], record);
    }
    return 1;
  });
}
