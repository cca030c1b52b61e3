/* Writes N bytes from memory to standard output in 1 MiB blocks: what a
 * report's output costs the pipe alone, with nothing to format. The pipe is
 * grown as the tool grows it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char block[1 << 20];
  long long left = argc > 1 ? atoll(argv[1]) : 0;
  memset(block, 'x', sizeof block);
#ifdef F_SETPIPE_SZ
  fcntl(1, F_SETPIPE_SZ, 1 << 20);
#endif
  while (left > 0) {
    const size_t size = left < (long long)sizeof block ? (size_t)left : sizeof block;
    const ssize_t written = write(1, block, size);
    if (written <= 0) {
      perror("pipe-floor");
      return 1;
    }
    left -= written;
  }
  return 0;
}
