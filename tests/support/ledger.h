// Blocks a fake or simulated device handed to the SDK and not yet released.
// Release is the SDK's release function in tests: releasing a block that was
// never handed over, or releasing one twice, fails the test.
#ifndef TV_TESTS_SUPPORT_LEDGER_H
#define TV_TESTS_SUPPORT_LEDGER_H

#include <cstddef>
#include <set>

namespace tvtest {

class Ledger {
 public:
  // The newest living ledger is the current one, the one Release uses.
  Ledger();
  // Frees what is still outstanding, so that one test's leak stays its own.
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  static Ledger& Current();
  // Into the current ledger; shaped as the SDK's release function.
  static void Release(void* block);

  // A zeroed block (at least one byte), handed over from now on.
  void* Allocate(size_t bytes);
  // A block the device allocated itself; null is ignored.
  void Add(void* block);
  size_t Outstanding() const { return live_.size(); }
  bool IsLive(const void* block) const { return live_.count(const_cast<void*>(block)) != 0; }
  void FreeAll();

 private:
  Ledger* previous_;
  std::set<void*> live_;
};

}  // namespace tvtest

#endif
