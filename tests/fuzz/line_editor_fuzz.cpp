// Arbitrary key sequences, extended keys included, through the line editor
// and the main loop.
#include "app/main_loop.h"
#include "fuzz/fuzz_session.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarnwick;
  fuzzing::FuzzSession session;
  fuzzing::InputCursor input(data, size);
  session.takeSessionValues(input);
  session.startSession();
  // A NUL byte makes the next byte an extended key's scan code, except the
  // scan codes of Alt-Q and Alt-H, which leave the editor for good.
  const std::string keys = input.rest();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {
      const char code = keys[++i];
      if (code != scan::kAltQ && code != scan::kAltH) session.keyboard.press(extendedKey(code));
    } else {
      session.keyboard.press(std::string(1, keys[i]));
    }
  }
  session.run([&] { runMainLoop(session.s); });
  return 0;
}
