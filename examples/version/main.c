/* Prints the SDK's version, its version comment and the name of the logger's
 * port: the smallest useful host. */
#include <stdio.h>

#include "TellvarSDK.h"

int main(void) {
  char version[32] = "?";
  char date[100] = "?";
  char comment[101] = "";
  char port[64] = "";

  GetSDKVersion(version, date);
  GetSDKVersionComment(comment, 100);
  printf("TellvarSDK %s (built %s)\n%s\n", version, date, comment);

  if (!OpenCommPort(1)) {
    char text[256];
    GetLastResultCodeStr(text);
    printf("Port 1: %s\n", text);
    return 1;
  }
  printf("Logger on %s\n", GetPortName(port));
  CloseCommPort();
  return 0;
}
