// The suite's hold between stations: another process holding it keeps this one out and
// says which job it runs; once it dies the hold is free and says which job did not finish.
#include "platform/files/suite_hold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/errors.h"
#include "platform/files/test_process.h"
#include "platform/runtime/test_support.h"

namespace files {
namespace {

class SuiteHoldTest : public testing::Test {
 protected:
  const runtime::test::TestFolder folder_;
  const std::string path_ = folder_.In("RECONVER.LCK");
};

TEST_F(SuiteHoldTest, AnotherStationsHoldKeepsThisOneOutUntilItDiesAndItsJobStaysRecorded) {
  SuiteHold hold;
  SuiteJob recorded;
  {
    // An ASCII name: a Windows program's arguments come through the ANSI code page.
    test::TestProcess other(FILES_TEST_HELPER, {"suite-hold", path_, "respaldo"});
    ASSERT_EQ(other.ReadLine(), "held");
    EXPECT_EQ(hold.Take(path_, &recorded), kFileLocked);
    EXPECT_FALSE(hold.held());
    EXPECT_EQ(recorded.job, "respaldo");
    EXPECT_EQ(recorded.station, "otra");
    EXPECT_EQ(recorded.since, "12/12/2026 a las 07:05AM");
    other.Kill();
    other.Wait();
  }
  ASSERT_EQ(hold.Take(path_, &recorded), kNoError);
  EXPECT_EQ(recorded.job, "respaldo");  // its holder died before it finished

  // A shorter job written over a longer one leaves nothing of the longer behind.
  ASSERT_EQ(hold.Record({"b", "c", "d"}), kNoError);
  SuiteHold second;
  EXPECT_EQ(second.Take(path_, &recorded), kFileLocked);
  EXPECT_EQ(recorded.station, "c");
  EXPECT_EQ(recorded.since, "d");
  ASSERT_EQ(hold.Record({}), kNoError);
  hold.Release();
  ASSERT_EQ(second.Take(path_, &recorded), kNoError);
  EXPECT_EQ(recorded.job, "");
}

TEST_F(SuiteHoldTest, OneProcessHoldsItOnlyOnce) {
  SuiteHold first, second;
  SuiteJob recorded;
  ASSERT_EQ(first.Take(path_, &recorded), kNoError);
  EXPECT_EQ(second.Take(path_, &recorded), kFileLocked);
  first.Release();
  EXPECT_EQ(second.Take(path_, &recorded), kNoError);
}

}  // namespace
}  // namespace files
