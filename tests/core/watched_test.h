// A fixture for tests in which the machine is meant to complain.
#pragma once

#include <gmock/gmock.h>

#include "tests/fixture/fixture.h"

class WatchedTest : public MachineTest {
 protected:
  ~WatchedTest() override { EXPECT_EQ(Complaints, ""); }

  // What the machine and the fixture have reported since the last call.
  std::string TakeComplaints() { return std::exchange(Complaints, {}); }

 private:
  void ReportFailure(const std::string& Message) override { Complaints += Message + "\n"; }
  bool HasFailed() override { return !Complaints.empty(); }

  std::string Complaints;
};
