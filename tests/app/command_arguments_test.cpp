// --help and --version answer without starting a session; every other
// command line is the nickname.
#include "app/command_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yarnwick::testing {
namespace {

TEST(CommandArguments, HelpAndVersionAloneAreAnswered) {
  const std::optional<std::string> usage = informationRequested({"--help"});
  ASSERT_TRUE(usage.has_value());
  // Searching backwards from position 0 can match only there, so the result is 0 when the text
  // begins with the usage line and npos otherwise.
  EXPECT_EQ(usage->rfind("Usage: yarnwick [NICKNAME]\n", 0), 0u) << *usage;
  EXPECT_NE(usage->find("IRCNICK"), std::string::npos);
  EXPECT_EQ(informationRequested({"--version"}), "yarnwick 1.00 (910621)\n");
}

TEST(CommandArguments, AnythingElseIsTheNickname) {
  // Near misses are not answered: another letter case, a short form, a longer word, or an exact
  // option with a second argument before or after it. An empty argument list gives nullopt too.
  const std::vector<std::vector<std::string>> nicknames = {
      {}, {"joe"}, {"--HELP"}, {"-h"}, {"--help", "joe"}, {"joe", "--version"}, {"--versions"},
  };
  for (const std::vector<std::string>& arguments : nicknames) {
    EXPECT_EQ(informationRequested(arguments), std::nullopt)
        << (arguments.empty() ? "(none)" : arguments[0]);
  }
}

}  // namespace
}  // namespace yarnwick::testing
