#include "frame/state.h"

#include "stores/accident_store.h"
#include "stores/activity_store.h"
#include "stores/diagnostic_store.h"
#include "stores/trip_store.h"

namespace tv {
namespace {

// Defined in one translation unit so that construction runs in this order and
// destruction in the reverse one at unload.
int32_t g_lastResultCode = kInitialResultCode;
bool g_portOpen = false;
TripStore g_trips;
ActivityStore g_activities;
AccidentStore g_accidents;
DiagnosticStore g_diagnostics;

}  // namespace

int32_t LastResultCode() { return g_lastResultCode; }
void SetLastResultCode(int32_t code) { g_lastResultCode = code; }
bool PortOpen() { return g_portOpen; }
void SetPortOpen(bool open) { g_portOpen = open; }

TripStore& Trips() { return g_trips; }
ActivityStore& Activities() { return g_activities; }
AccidentStore& Accidents() { return g_accidents; }
DiagnosticStore& Diagnostics() { return g_diagnostics; }

void ClearAllStores() {
  g_activities.Clear();
  g_accidents.Clear();
  g_diagnostics.Clear();
  g_trips.Clear();
}

}  // namespace tv
