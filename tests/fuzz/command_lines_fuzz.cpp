// Arbitrary entered lines through the macros and the command dispatcher.
#include "commands/command_dispatcher.h"
#include "fuzz/fuzz_session.h"
#include "ui/input_macros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarnwick;
  fuzzing::FuzzSession session;
  fuzzing::InputCursor input(data, size);
  session.takeSessionValues(input);
  session.startSession();
  const std::string keys = input.word();  // answers to prompts of /help and /exec
  for (char key : keys) session.keyboard.press(std::string(1, key));
  // Appended: GCC 12 takes a literal + a temporary string for an overlapping
  // copy once optimised (a false -Wrestrict).
  std::string line = std::string("/").append(input.rest());
  session.run([&] {
    line = expandMacros(session.s, line);
    dispatchCommand(session.s, line);
  });
  return 0;
}
