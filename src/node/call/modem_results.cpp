#include "node/call/modem_results.h"

#include <algorithm>

namespace yarnwick::node {
namespace {

struct ResultRow {
  ModemResult result;
  std::string_view words;  // V1
  int number;              // V0
};

constexpr std::array kResults{
    ResultRow{ModemResult::Ok, "OK", 0},       ResultRow{ModemResult::Connect, "CONNECT", 1},
    ResultRow{ModemResult::Ring, "RING", 2},   ResultRow{ModemResult::NoCarrier, "NO CARRIER", 3},
    ResultRow{ModemResult::Error, "ERROR", 4}, ResultRow{ModemResult::NoDialtone, "NO DIALTONE", 6},
    ResultRow{ModemResult::Busy, "BUSY", 7},   ResultRow{ModemResult::NoAnswer, "NO ANSWER", 8},
};

struct ConnectRow {
  int speed;   // CONNECT 2400
  int number;  // 10
};

constexpr std::array kConnectCodes{
    ConnectRow{1200, 5},   ConnectRow{2400, 10},   ConnectRow{4800, 11},  ConnectRow{9600, 12},
    ConnectRow{7200, 13},  ConnectRow{14400, 15},  ConnectRow{19200, 16}, ConnectRow{38400, 28},
    ConnectRow{57600, 18}, ConnectRow{115200, 19},
};

// Smaller X values report busy lines and missing dial tones as NO CARRIER.
ModemResult toldApart(ModemResult result, int set) {
  if (result == ModemResult::Busy && set < 3) return ModemResult::NoCarrier;
  if (result == ModemResult::NoDialtone && set != 2 && set != 4) return ModemResult::NoCarrier;
  return result;
}

}  // namespace

std::string resultText(ModemResult result, const ResultReporting& reporting, int speed) {
  if (reporting.quiet) return {};
  result = toldApart(result, reporting.set);
  const auto row = std::find_if(kResults.begin(), kResults.end(),
                                [&](const ResultRow& r) { return r.result == result; });
  // X0 answers a plain CONNECT, as the earliest modems did.
  const bool withSpeed = result == ModemResult::Connect && reporting.set > 0 && speed > 300;
  if (reporting.verbose) {
    std::string words(row->words);
    // GCC 12 takes a literal + a temporary std::string for an
    // overlapping copy once optimised (a false -Wrestrict): appended instead.
    if (withSpeed) words.append(" ").append(std::to_string(speed));
    return "\r\n" + words + "\r\n";
  }
  int number = row->number;
  if (withSpeed) {
    const auto code = std::find_if(kConnectCodes.begin(), kConnectCodes.end(),
                                   [&](const ConnectRow& r) { return r.speed == speed; });
    if (code != kConnectCodes.end()) number = code->number;
  }
  return std::to_string(number) + "\r";
}

std::string informationText(std::string_view text, const ResultReporting& reporting) {
  const std::string body = std::string(text) + "\r\n";
  return reporting.verbose ? "\r\n" + body : body;
}

}  // namespace yarnwick::node
