/*
 * Keeps a test's heap blocks in a ledger and frees what is left when the ledger dies. The newest
 * ledger is the current one, which Release uses, and each puts its predecessor back, so nested
 * ledgers must die in reverse order. Show prints a double's value beside its bits.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "support/doubles.h"
#include "support/ledger.h"

namespace tvtest {

std::string Show(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (0x%016" PRIx64 ")", value, Bits(value));
  return text;
}

namespace {
Ledger* g_current = nullptr;
}  // namespace

Ledger::Ledger() : previous_(g_current) { g_current = this; }

Ledger::~Ledger() {
  FreeAll();
  g_current = previous_;
}

Ledger& Ledger::Current() {
  if (!g_current) {
    std::fprintf(stderr, "no ledger is living: the test's fixture must hold one\n");
    std::abort();
  }
  return *g_current;
}

void Ledger::Release(void* block) {
  Ledger& self = Current();
  auto it = self.live_.find(block);
  if (it == self.live_.end()) {
    ADD_FAILURE() << "released a block that was not handed over (or twice): " << block;
    return;
  }
  self.live_.erase(it);
  std::free(block);
}

void* Ledger::Allocate(size_t bytes) {
  // A request for 0 bytes still asks for 1, so null means only a failed allocation.
  void* block = std::calloc(bytes ? bytes : 1, 1);
  Add(block);
  return block;
}

void Ledger::Add(void* block) {
  if (block) live_.insert(block);
}

void Ledger::FreeAll() {
  for (void* block : live_) std::free(block);
  live_.clear();
}

}  // namespace tvtest
