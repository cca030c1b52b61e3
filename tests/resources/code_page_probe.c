/* Prints the ANSI code page Wine gives a process, so that the locale runs of
 * the text tests show they ran under the code page they name: an environment
 * whose locale Wine does not take (LC_ALL left at C.UTF-8, say) gives 1252,
 * under which the texts pass without having been tried. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  printf("ANSI code page %u\n", (unsigned)GetACP());
  return 0;
}
