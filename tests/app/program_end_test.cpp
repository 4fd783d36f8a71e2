// However the program ends, an exit status comes back and page 0 holds the
// last text, so the terminal can be restored and the text shown in the shell.
#include "app/program_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/error_handler.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

struct EndCase {
  std::string name;
  ErrorTarget armed;  // the error target when the failure escapes
  std::function<void()> fault;
  int status;
  std::string firstRow;  // page 0, row 1 afterwards
};

TEST(ProgramEnd, EveryWayOutGivesAStatusAndTheLastTextOnPageZero) {
  constexpr int kInternal = exitCode(ExitStatus::InternalError);
  const std::vector<EndCase> cases = {
      {"returns", ErrorTarget::ProgramWide, [] {}, 0, ""},
      {"the closing screen's end", ErrorTarget::ProgramWide, [] { throw ProgramEnd{3}; }, 3, ""},
      {"memory runs short", ErrorTarget::ProgramWide, [] { throw std::bad_alloc(); }, kInternal,
       "*** Out of memory: Aborting."},
      {"memory runs short while the configuration is read", ErrorTarget::Configuration,
       [] { throw std::bad_alloc(); }, kInternal, "*** Out of memory: Aborting."},
      {"memory runs short in the help viewer", ErrorTarget::HelpFile,
       [] { throw std::bad_alloc(); }, kInternal, "*** Out of memory: Aborting."},
      {"a failure nothing reported", ErrorTarget::ShellCommand,
       [] { throw std::length_error("basic_string::_M_create"); }, kInternal,
       "*** Internal error: Aborting."},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    t.startSession();
    t.console.print("<#pc:bob> hi", true);
    armErrorTarget(t.s, c.armed);
    EXPECT_EQ(runUntilProgramEnd(t.s, c.fault), c.status);
    if (c.firstRow.empty()) {
      EXPECT_EQ(t.console.shownPage(), 1);
      t.expectRow(1, "<#pc:bob> hi");
      continue;
    }
    EXPECT_EQ(t.console.shownPage(), 0);
    t.expectRow(1, c.firstRow, 0);
    EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
  }
}

}  // namespace
}  // namespace yarnwick::testing
