#include "simulate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "sim/hex.h"
#include "sim/scenario.h"

namespace tellvar {

std::string Simulate(const SimulateOptions& options) {
  tv::sim::ScenarioOptions scenarioOptions;
  scenarioOptions.days = options.days;
  scenarioOptions.seed = options.seed;
  scenarioOptions.scale = options.scale;
  tv::sim::EncodedMemory encoded;
  const tv::sim::Scenario scenario = tv::sim::GenerateScenario(scenarioOptions, &encoded);
  const std::string text =
      options.logOnly ? tv::sim::WriteHexText(encoded.logImage) : encoded.HexText();

  // Binary mode: the file's CR LF line ends are part of its form.
  std::FILE* file = std::fopen(options.out.c_str(), "wb");
  if (file == nullptr) {
    throw ToolError("cannot write " + options.out + ": " + std::strerror(errno));
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(options.out.c_str());
    throw ToolError("cannot write " + options.out + ": " + std::strerror(errno));
  }
  return std::string(options.logOnly ? "Log" : "Memory") + " file " + options.out + ": " +
         std::to_string(scenario.trips.size()) + " trips started, " +
         std::to_string(scenario.activities.size()) + " activity records, " +
         std::to_string(scenario.troubleCodes.size()) + " trouble codes, " +
         (options.logOnly ? std::string("no accident areas")
                          : std::to_string(scenario.accidentArea1.size() +
                                           scenario.accidentArea2.size()) +
                                " accident records in the areas") +
         ", " + std::to_string(text.size()) + " bytes\n";
}

}  // namespace tellvar
