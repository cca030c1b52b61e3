// Built where SQLite and libpq are not part of the build (the Windows tool):
// the command is there, so that help reads alike, and says why it cannot run.
#include "archive/archive.h"
#include "log.h"

namespace tellvar {

void RegisterArchive(CLI::App* app, OutputBuffer*) {
  CLI::App* archiveCmd = app->add_subcommand(
      "archive", "Keep the logs of many loggers in a database, and summarise them.");
  archiveCmd->allow_extras();
  archiveCmd->callback([] {
    throw ToolError("this build of tellvar has no archive: it is part of the Linux tool only");
  });
}

}  // namespace tellvar
