/*
 * Starts a thread that waits on the main thread's handle, and lets main return only once that
 * thread has signalled that it is running.
 */
#include <windows.h>
#include <stdio.h>

static HANDLE g_running;

static DWORD WINAPI Watch(void* thread) {
  SetEvent(g_running);
  WaitForSingleObject(thread, INFINITE);
  return 0;
}

int main(void) {
  HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  g_running = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE watcher = CreateThread(NULL, 0, Watch, self, 0, NULL);
  WaitForSingleObject(g_running, INFINITE);
  CloseHandle(watcher);
  puts("thread_started_before_exit: done");
  return 0;
}
