/* The smallest host of an installed SDK: imports the log named on the
 * command line and prints the version and the number of trips. */
#include <stdio.h>

#include <TellvarSDK.h>

int main(int argc, char** argv) {
  char version[32] = "";
  char date[100] = "";
  GetSDKVersion(version, date);
  if (argc < 2 || !ImportLogs(argv[1])) {
    fprintf(stderr, "cannot import %s\n", argc < 2 ? "(no file)" : argv[1]);
    return 1;
  }
  printf("TellvarSDK %s: %ld trips\n", version, (long)GetNumTripRecs());
  return 0;
}
