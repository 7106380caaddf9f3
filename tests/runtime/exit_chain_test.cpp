// The exit chain, the orderly stop and run-time errors on the virtual PC.
#include <gtest/gtest.h>

#include <string>

#include "disk/machine/machine.h"
#include "runtime/runtime.h"
#include "tests/harness/harness.h"

namespace {

// Each handler leaves a cell on the screen: its name, with the exit code it
// saw as the attribute, in the order the handlers ran.
uint16_t NextCell;
runtime::ExitHandler BeforeA, BeforeB, BeforeC;

void Mark(char name) {
  machine::PokeWord(0xB800, NextCell, uint16_t(runtime::ExitCode << 8 | name));
  NextCell = uint16_t(NextCell + 2);
}

void HandlerA() {
  runtime::CurrentExitHandler = BeforeA;
  Mark('A');
}
void HandlerB() {
  runtime::CurrentExitHandler = BeforeB;
  Mark('B');
}
void HandlerC() {
  runtime::CurrentExitHandler = BeforeC;
  Mark('C');
}

void InstallABC() {
  BeforeA = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = HandlerA;
  BeforeB = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = HandlerB;
  BeforeC = runtime::CurrentExitHandler;
  runtime::CurrentExitHandler = HandlerC;
}

std::string Teletype(const harness::Result &result) {
  std::string text;
  for (const vpc::Entry &e : result.Calls(0x10, 0x0E)) text += char(e.in.al());
  return text;
}

TEST(ExitChainTest, RunsNewestFirstAndEveryHandlerSeesTheExitCode) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    runtime::StartRuntime();
    InstallABC();
    runtime::Stop(5);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.Row(1), "CBA");
  for (int column = 1; column <= 3; ++column)
    EXPECT_EQ(result.Attr(column, 1), 5) << column;
  EXPECT_EQ(Teletype(result), "");  // an ordinary stop shows no message
}

TEST(ExitChainTest, StopWithoutHandlersEndsWithTheCode) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    runtime::StartRuntime();
    runtime::Stop(0);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.exitCode, 0);
}

// A handler that shows 'h' through the firmware, and may clear the error.
bool ClearError;
runtime::ExitHandler BeforeReporter;
void Reporter() {
  runtime::CurrentExitHandler = BeforeReporter;
  machine::VideoTeletype('h', 0);
  if (ClearError) runtime::RunErrorNumber = 0;
}

TEST(ExitChainTest, RunErrorKeepsItsNumberAndShowsTheMessageAfterTheChain) {
  struct Case {
    bool clear;
    const char *shown;
  };
  const Case cases[] = {{false, "hRuntime error 201\r\n"}, {true, "h"}};
  for (const Case &c : cases) {
    ClearError = c.clear;
    const harness::Result result = harness::Run(vpc::Config{}, [] {
      runtime::StartRuntime();
      BeforeReporter = runtime::CurrentExitHandler;
      runtime::CurrentExitHandler = Reporter;
      runtime::RunError(201);
    });
    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(result.exitCode, 201) << c.clear;
    EXPECT_EQ(Teletype(result), c.shown);
  }
}

// B (newest) stops again with another code; the chain goes on with A.
runtime::ExitHandler BeforeRestopper;
void Restopper() {
  runtime::CurrentExitHandler = BeforeRestopper;
  Mark('R');
  runtime::Stop(7);
}

TEST(ExitChainTest, StopInsideAHandlerGoesOnWithTheRestOfTheChain) {
  const harness::Result result = harness::Run(vpc::Config{}, [] {
    runtime::StartRuntime();
    BeforeA = runtime::CurrentExitHandler;
    runtime::CurrentExitHandler = HandlerA;
    BeforeRestopper = runtime::CurrentExitHandler;
    runtime::CurrentExitHandler = Restopper;
    runtime::Stop(4);
  });
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.Row(1), "RA");
  EXPECT_EQ(result.Attr(1, 1), 4);
  EXPECT_EQ(result.Attr(2, 1), 7);
}

// A handler that puts itself back, and stops again, must not keep the
// program from ending.
void SelfReinstater() {
  runtime::CurrentExitHandler = SelfReinstater;
  Mark('S');
  runtime::Stop(9);
}

TEST(ExitChainTest, HandlerThatReinstatesItselfStillEnds) {
  const harness::Result result = harness::Run(
      vpc::Config{},
      [] {
        runtime::StartRuntime();
        runtime::CurrentExitHandler = SelfReinstater;
        runtime::Stop(2);
      },
      10);
  ASSERT_EQ(result.failure, "");
  EXPECT_EQ(result.exitCode, 9);
  const std::string marks = result.Row(1);
  EXPECT_GT(marks.size(), 1u);
  EXPECT_EQ(marks.find_first_not_of('S'), std::string::npos);
}

}  // namespace
