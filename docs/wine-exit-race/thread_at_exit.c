/*
 * Starts a thread that waits on the main thread's own handle, then returns from main without
 * waiting for it.
 */
#include <windows.h>
#include <stdio.h>

static DWORD WINAPI Watch(void* thread) {
  WaitForSingleObject(thread, INFINITE);
  return 0;
}

int main(void) {
  HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  HANDLE watcher = CreateThread(NULL, 0, Watch, self, 0, NULL);
  CloseHandle(watcher);
  puts("thread_at_exit: done");
  return 0;
}
