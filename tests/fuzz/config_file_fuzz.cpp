// Arbitrary ircrc files through the configuration reader.
#include <fstream>

#include "fuzz/fuzz_session.h"
#include "startup/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarnwick;
  fuzzing::FuzzSession session;
  // The temporary stream closes at the end of this statement, so the data is on file before the
  // reader opens it. Opening truncates what an earlier input left.
  std::ofstream(session.directory() / "ircrc", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  session.run([&] { readConfigFile(session.s, "ircrc"); });
  return 0;
}
