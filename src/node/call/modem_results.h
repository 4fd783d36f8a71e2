#pragma once
// The modem's result codes and how it reports them: in words (V1) framed
// by CR LF, as numbers (V0) ended by CR, or not at all (Q1).
#include <array>
#include <string>
#include <string_view>

namespace yarnwick::node {

enum class ModemResult { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

struct ResultReporting {
  bool verbose = true;  // V1
  bool quiet = false;   // Q1
  int set = 4;          // X: which results are told apart
};

// The bytes the caller sees; `speed` is for CONNECT only.
std::string resultText(ModemResult result, const ResultReporting& reporting, int speed = 0);
// Information text (I, S?, &V) around its own line ends.
std::string informationText(std::string_view text, const ResultReporting& reporting);

}  // namespace yarnwick::node
