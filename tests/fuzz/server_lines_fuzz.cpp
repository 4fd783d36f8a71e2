// Arbitrary bytes on the serial line, with arbitrary session values, read
// and handled by the main loop.
#include "app/main_loop.h"
#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarnwick;
  fuzzing::FuzzSession session;
  fuzzing::InputCursor input(data, size);
  session.takeSessionValues(input);
  session.startSession();
  session.serial.arrive(input.rest());
  session.run([&] { runMainLoop(session.s); });
  return 0;
}
