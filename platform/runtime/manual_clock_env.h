// An Env for the tests whose clock moves only when the code under test sleeps on it, and
// then at once by the whole pause: a wait of seconds takes none, and the test can tell how
// long the code waited.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/runtime/env.h"

namespace runtime::test {

class ManualClockEnv final : public EnvWrapper {
 public:
  ManualClockEnv() : EnvWrapper(Env::Platform()) {}

  int64_t NowMicros() override { return now_; }
  void SleepForMicroseconds(int64_t micros) override { now_ += micros; }

 private:
  std::atomic<int64_t> now_{0};
};

}  // namespace runtime::test
