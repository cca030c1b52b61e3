// main of the test programs in the Windows build. GoogleTest's thread-locals
// start a watcher thread during the run (the first SCOPED_TRACE or failure);
// under Wine 8 a process that ends while one of its threads is still starting
// dies of SIGSEGV after every test passed (docs/wine-exit-race.md). So main
// returns only once every other thread of the process has started.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

// Threads that ran their attach notifications and have not detached: past
// their start-up.
volatile LONG g_started = 0;

void NTAPI CountThreads(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&g_started);
  if (reason == DLL_THREAD_DETACH) InterlockedDecrement(&g_started);
}

LONG OtherThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  LONG count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
        entry.th32ThreadID != GetCurrentThreadId()) {
      ++count;
    }
  }
  CloseHandle(snapshot);
  return count;
}

// Bounded: a thread that never starts must not hang the suite.
void AwaitStartingThreads() {
  for (int waited = 0; waited < 10000 && g_started < OtherThreads(); ++waited) Sleep(1);
}

}  // namespace

// The loader calls the image's TLS callbacks for every thread that starts.
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK tv_test_count_threads = CountThreads;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  AwaitStartingThreads();
  return result;
}
