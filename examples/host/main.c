/* A complete host: imports a saved log (or downloads the logger's memory when
 * given no file) and prints everything the SDK decodes from it, in the units
 * the user chose. Every number it passes or reads goes by the header's names;
 * every buffer is sized by them.
 *
 *   tellvar-host [-u si|metric|us] [-p PORT] [LOGFILE]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TellvarSDK.h"

/* Totals for the closing summary line. */
static long g_samples;
static long g_speedPoints;
/* Counts records read with a freeze frame, so it can be lower than the number of trouble codes
   beside it in the summary. */
static long g_freezeFrames;

static void Usage(void) {
  fprintf(stderr, "usage: tellvar-host [-u si|metric|us] [-p PORT] [LOGFILE]\n");
}

/* "2006/09/05 14:07": date and time texts, each sized by name; a stamp
 * holds both with one separator (the date's NUL makes room for it). */
#define STAMP_SIZE (TVSDK_DATE_TEXT_SIZE + TVSDK_TIME_TEXT_SIZE)
/* Returns `out` so that a call can stand directly in a printf argument list. A 10-character date
   and a 5-character time need 17 bytes with the space and the NUL; snprintf cuts the text if
   `size` is smaller. */
static const char* Stamp(const DateTimeFields* when, char* out, size_t size) {
  char date[TVSDK_DATE_TEXT_SIZE];
  char time[TVSDK_TIME_TEXT_SIZE];
  GetDateStr(when, date, TVSDK_DATE_YEAR_MONTH_DAY);
  GetTimeStr(when, time, TVSDK_CLOCK_24_HOUR);
  snprintf(out, size, "%s %s", date, time);
  return out;
}

/* A double the SDK may have no value for. */
static const char* Value(double value, char* out, size_t size) {
  /* The marker is an ordinary double, so it must be caught before formatting or it would print as
     a measurement. */
  if (value == TVSDK_NO_DATA_VALUE) {
    snprintf(out, size, "no data");
  } else {
    /* Callers pass 32 bytes; a huge double needs more digits than that, and snprintf then cuts the
       text instead of overrunning. */
    snprintf(out, size, "%.3f", value);
  }
  return out;
}

static void PrintUnits(void) {
  /* Nine separate buffers, because all nine calls run before printf reads any of the texts; a
     shared buffer would show one unit everywhere. */
  char t[TVSDK_UNIT_TEXT_SIZE], v[TVSDK_UNIT_TEXT_SIZE], r[TVSDK_UNIT_TEXT_SIZE];
  char d[TVSDK_UNIT_TEXT_SIZE], u[TVSDK_UNIT_TEXT_SIZE], a[TVSDK_UNIT_TEXT_SIZE];
  char m[TVSDK_UNIT_TEXT_SIZE], p[TVSDK_UNIT_TEXT_SIZE], g[TVSDK_UNIT_TEXT_SIZE];
  printf("Units: temperature %s, velocity %s, engine speed %s, distance %s, voltage %s, "
         "acceleration %s, mass flow %s, pressure %s, angle %s\n",
         GetTempUnitStr(t), GetVelocityUnitStr(v), GetAngleVelocityUnitStr(r),
         GetDistanceUnitStr(d), GetVoltageUnitStr(u), GetAccelerationUnitStr(a),
         GetMassFlowUnitStr(m), GetPressureUnitStr(p), GetAngleUnitStr(g));
}

static void PrintChannel(int32_t trip, int32_t channel, const TripRecord* record) {
  char name[TVSDK_CHANNEL_NAME_SIZE];
  char units[TVSDK_UNIT_TEXT_SIZE];
  char text[32];
  const int32_t count = GetNumTripSamples(trip, channel);
  int32_t i;
  /* A channel without samples prints nothing at all, not even its heading. */
  if (count <= 0) return;
  GetParameterNameByIndex(trip, channel, name);
  GetParameterUnitsByIndex(trip, channel, units);
  printf("  Channel %ld: %s", (long)channel, name);
  if (units[0] != '\0' && strcmp(units, TVSDK_NO_TEXT) != 0) printf(" (%s)", units);
  /* The index must stay below TVSDK_CHANNEL_COUNT, which the loop in PrintTrips ensures. A channel
     without a fixed interval just loses the "every" part. */
  if (record->intervals[channel] != TVSDK_NOT_FOUND) {
    printf(", every %ld s", (long)record->intervals[channel]);
  }
  printf(", %ld samples\n", (long)count);
  for (i = 0; i < count; ++i) {
    SampleRecord sample;
    /* A sample that cannot be read is neither printed nor counted, so the heading's count can
       exceed the lines below it and what g_samples gains. */
    if (!GetSampleRecord(trip, channel, i, &sample)) continue;
    ++g_samples;
    /* For this parameter the value selects a status text and is no measurement. The no-data marker
       is kept away from that lookup and goes to Value, which prints "no data". */
    if (sample.code == TVSDK_PARAM_FUEL_SYSTEM_STATUS && sample.value != TVSDK_NO_DATA_VALUE) {
      char status[TVSDK_FUEL_STATUS_TEXT_SIZE];
      printf("    %8.1f s  %s\n", (double)sample.timeOffset, GetFuelStatusStr(sample.value, status));
    } else {
      printf("    %8.1f s  %s\n", (double)sample.timeOffset, Value(sample.value, text, sizeof text));
    }
  }
}

/* TVSDK_CALL belongs in the pointer types: a call through a pointer must use the same calling
   convention as the function it points to. */
typedef int32_t(TVSDK_CALL* CountFunction)(int32_t);
typedef TvBool(TVSDK_CALL* SpeedFunction)(int32_t, int32_t, SpeedRecord*);

/* Serves the four kinds of speed event. `count` and `get` must belong to the same kind, since the
   result of one bounds the index passed to the other. `velocity` is only a label; the speeds are
   printed as `get` delivers them. */
static void PrintSpeedEvents(int32_t trip, const char* label, CountFunction count,
                             SpeedFunction get, const char* velocity) {
  const int32_t n = count(trip);
  int32_t i;
  if (n <= 0) return;
  printf("  %s (%ld):", label, (long)n);
  for (i = 0; i < n; ++i) {
    SpeedRecord point;
    char when[STAMP_SIZE];
    if (!get(trip, i, &point)) continue;
    ++g_speedPoints;
    printf(" %s %.1f %s;", Stamp(&point.dateTime, when, sizeof when), point.speed, velocity);
  }
  printf("\n");
}

static void PrintTrips(void) {
  const int32_t trips = GetNumTripRecs();
  char velocity[TVSDK_UNIT_TEXT_SIZE];
  char distance[TVSDK_UNIT_TEXT_SIZE];
  int32_t t, c;
  /* Read once for all trips; this works because main calls SetUnits before any printing and the
     units do not change afterwards. */
  GetVelocityUnitStr(velocity);
  GetDistanceUnitStr(distance);
  printf("\nTrips (%ld)\n", (long)trips);
  for (t = 0; t < trips; ++t) {
    TripRecord trip;
    char start[STAMP_SIZE], end[STAMP_SIZE];
    /* Skipping here also drops the trip's channels and speed events, which need the filled record
       or its heading. */
    if (!GetTripRecord(t, &trip)) continue;
    /* Start and end need their own buffers because both Stamp calls finish before printf runs.
       "%.17s" stops after 17 characters, so the VIN needs no terminating NUL. Trips are numbered
       from 1 for the reader but from 0 for the SDK: index 0 prints as "Trip 1", while the calls
       below still pass 0. */
    printf("Trip %ld: %s to %s (%ld:%02ld:%02ld), VIN %.17s, %.2f %s, max %.1f %s, avg %.1f %s%s\n",
           (long)(t + 1), Stamp(&trip.startTime, start, sizeof start),
           Stamp(&trip.endTime, end, sizeof end), (long)trip.duration.hour,
           (long)trip.duration.minute, (long)trip.duration.second, (const char*)trip.vin,
           trip.distance, distance, trip.maxSpeed, velocity, trip.avgSpeed, velocity,
           trip.disconnected ? ", cut off by a disconnect" : "");
    for (c = 0; c < TVSDK_CHANNEL_COUNT; ++c) PrintChannel(t, c, &trip);
    PrintSpeedEvents(t, "Hard brakes", GetNumHardBrakeSpeedRecs, GetHardBrakeSpeedRecord, velocity);
    PrintSpeedEvents(t, "Extreme brakes", GetNumExtremeBrakeSpeedRecs, GetExtremeBrakeSpeedRecord,
                     velocity);
    PrintSpeedEvents(t, "Hard accelerations", GetNumHardAccelSpeedRecs, GetHardAccelSpeedRecord,
                     velocity);
    PrintSpeedEvents(t, "Extreme accelerations", GetNumExtremeAccelSpeedRecs,
                     GetExtremeAccelSpeedRecord, velocity);
  }
}

static void PrintActivity(void) {
  const int32_t n = GetNumActivityRecs();
  int32_t i;
  /* The heading shows the stored count even when it is zero, unlike the speed events, which then
     print nothing. */
  printf("\nActivity (%ld)\n", (long)n);
  for (i = 0; i < n; ++i) {
    ActivityRecord entry;
    char when[STAMP_SIZE];
    if (!GetActivityRecord(i, &entry)) continue;
    printf("  %s  %s (%ld)\n", Stamp(&entry.dateTime, when, sizeof when), entry.description,
           (long)entry.activityCode);
  }
}

static void PrintAccidents(void) {
  const int32_t n = GetNumAccidentRecs();
  char velocity[TVSDK_UNIT_TEXT_SIZE];
  int32_t i, k;
  GetVelocityUnitStr(velocity);
  printf("\nAccidents (%ld)\n", (long)n);
  for (i = 0; i < n; ++i) {
    AccidentRecord accident;
    char when[STAMP_SIZE];
    char text[32];
    if (!GetAccidentRecord(i, &accident)) continue;
    printf("  %s  max %.1f %s, speeds first to last:", Stamp(&accident.dateTime, when, sizeof when),
           accident.maxSpeed, velocity);
    /* Missing speeds print as "no data" instead of being skipped, so each keeps its position in
       the sequence. One buffer is enough, as each printf ends before the next Value call. */
    for (k = 0; k < TVSDK_ACCIDENT_SPEED_COUNT; ++k) {
      printf(" %s", Value(accident.speeds[k], text, sizeof text));
    }
    printf("\n");
  }
}

static void PrintFreezeFrame(const DiagnosticRecord* r) {
  char temperature[TVSDK_UNIT_TEXT_SIZE], pressure[TVSDK_UNIT_TEXT_SIZE];
  char rpm[TVSDK_UNIT_TEXT_SIZE], velocity[TVSDK_UNIT_TEXT_SIZE];
  /* One buffer for each value in the widest printf, which shows four. They can be reused by the
     next printf, but never twice within one. */
  char a[32], b[32], c[32], d[32];
  GetTempUnitStr(temperature);
  GetPressureUnitStr(pressure);
  GetAngleVelocityUnitStr(rpm);
  GetVelocityUnitStr(velocity);
  printf("    coolant %s %s, engine load %s %%, engine speed %s %s, vehicle speed %s %s\n",
         Value(r->coolantTemperature, a, sizeof a), temperature, Value(r->engineLoad, b, sizeof b),
         Value(r->engineSpeed, c, sizeof c), rpm, Value(r->vehicleSpeed, d, sizeof d), velocity);
  printf("    fuel pressure %s %s, intake manifold %s %s\n", Value(r->fuelPressure, a, sizeof a),
         pressure, Value(r->intakeManifoldPressure, b, sizeof b), pressure);
  printf("    fuel trims %% short %s / %s, long %s / %s\n",
         Value(r->shortTermFuelTrimBank1, a, sizeof a), Value(r->shortTermFuelTrimBank2, b, sizeof b),
         Value(r->longTermFuelTrimBank1, c, sizeof c), Value(r->longTermFuelTrimBank2, d, sizeof d));
  printf("    fuel system 1: %s\n    fuel system 2: %s\n", r->fuelSystem1Status,
         r->fuelSystem2Status);
}

static void PrintTroubleCodes(void) {
  const int32_t n = GetNumDiagnosticRecs();
  int32_t i;
  printf("\nTrouble codes (%ld)\n", (long)n);
  for (i = 0; i < n; ++i) {
    /* The "?" and the zero below are what prints if the lookups leave their outputs untouched. */
    char code[TVSDK_TROUBLE_CODE_TEXT_SIZE] = "?";
    char description[TVSDK_DESCRIPTION_SIZE];
    DiagnosticRecord record;
    char when[STAMP_SIZE];
    uint32_t number = 0;
    /* Number, text and description are fetched by index, apart from the record, because both
       branches below print them. */
    GetTroubleCode(i, &number);
    GetTroubleCodeStr(i, code);
    GetDiagnosticDescription(i, description);
    /* False with a good index: the record is filled but has no freeze frame. */
    if (GetDiagnosticRecord(i, &record)) {
      ++g_freezeFrames;
      printf("  %s (%lu) %s: %s\n", code, (unsigned long)number,
             Stamp(&record.dateTime, when, sizeof when), description);
      PrintFreezeFrame(&record);
    } else {
      printf("  %s (%lu): %s; no freeze frame\n", code, (unsigned long)number, description);
    }
  }
}

/* Fills the stores from the file, or from the logger on the port. */
static int Acquire(const char* file, int32_t port) {
  char portName[TVSDK_PORT_NAME_SIZE];
  char result[256];
  int32_t code = TVSDK_RESULT_NONE;
  TvBool ok;
  /* A file name takes precedence: the port is then never opened and -p has no effect. */
  if (file) {
    if (!ImportLogs(file)) {
      ClearAllLogFiles(); /* running out of memory may have filed part of it */
      fprintf(stderr, "tellvar-host: cannot import %s\n", file);
      return 0;
    }
    printf("Log: %s\n", file);
    return 1;
  }
  if (!OpenCommPort(port)) {
    GetLastResultCode(&code);
    /* GetLastResultCodeStr takes no buffer size, so the length is checked first. The strict
       comparison leaves a spare byte: a length of 255 is copied into the 256 bytes, 256 gets the
       placeholder. */
    if (GetLastResultCodeStringLength(code) < (int32_t)sizeof result) GetLastResultCodeStr(result);
    else strcpy(result, "(text too long)");
    fprintf(stderr, "tellvar-host: cannot open port %ld: %s\n", (long)port, result);
    return 0;
  }
  /* The result is held back so that the port's name can be read while the port is open, and the
     port is closed on success and failure alike. */
  ok = DownloadLogBuffer();
  printf("Log: downloaded from %s\n", GetPortName(portName));
  CloseCommPort();
  if (!ok) {
    /* A failed download may have filed part of the log: keep none of it. */
    ClearAllLogFiles();
    fprintf(stderr, "tellvar-host: the download failed\n");
    return 0;
  }
  return 1;
}

/* Exit codes: 0 after a full report, 1 when no log could be acquired, 2 for bad arguments, which
   are rejected before any SDK call. */
int main(int argc, char** argv) {
  const char* file = NULL;
  /* This initial value never reaches SetUnits by itself: only -u sets choseUnits, and each name it
     accepts assigns the preset. */
  int32_t preset = TVSDK_PRESET_METRIC;
  int choseUnits = 0; /* without -u the SDK's load-time (native) units stay */
  int32_t port = 1;
  char version[TVSDK_SDK_VERSION_SIZE] = "?";
  char built[TVSDK_BUILD_DATE_SIZE] = "?";
  int i;

  for (i = 1; i < argc; ++i) {
    /* The check on i + 1 keeps argv[++i] within the arguments. A trailing "-u" fails it, falls
       through to the '-' test below and ends in the usage text. */
    if (strcmp(argv[i], "-u") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      choseUnits = 1;
      if (strcmp(name, "si") == 0) preset = TVSDK_PRESET_SI;
      else if (strcmp(name, "metric") == 0) preset = TVSDK_PRESET_METRIC;
      else if (strcmp(name, "us") == 0) preset = TVSDK_PRESET_US;
      else {
        Usage();
        return 2;
      }
    } else if (strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
      port = (int32_t)atoi(argv[++i]);
    } else if (argv[i][0] == '-' || file) {
      /* Reached by an unknown option, an option without its value, or a second file name. */
      Usage();
      return 2;
    } else {
      file = argv[i];
    }
  }

  GetSDKVersion(version, built);
  printf("TellvarSDK %s (built %s)\n", version, built);
  if (!Acquire(file, port)) return 1;
  /* Must come before the Print functions, which ask for unit texts and values as they go. */
  if (choseUnits) SetUnits(preset);
  PrintUnits();
  PrintTrips();
  PrintActivity();
  PrintAccidents();
  PrintTroubleCodes();
  /* The g_ totals are complete only after the Print functions have run, and count records actually
     read; the other figures are the SDK's own store counts. */
  printf("\nSummary: %ld trips, %ld samples, %ld speed points, %ld activity entries, "
         "%ld accidents, %ld trouble codes (%ld with freeze frames)\n",
         (long)GetNumTripRecs(), g_samples, g_speedPoints, (long)GetNumActivityRecs(),
         (long)GetNumAccidentRecs(), (long)GetNumDiagnosticRecs(), g_freezeFrames);
  return 0;
}
