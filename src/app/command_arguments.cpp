/*
 * Answers a lone --help or --version with a text to print, and gives nothing for any other command
 * line, so that the program starts as usual. main asks before it builds the terminal or the serial
 * port, so the answer goes to plain standard output.
 */
#include "app/command_arguments.h"

#include "session/identity.h"

namespace yarnwick {
namespace {

constexpr std::string_view kUsage =
    "Usage: yarnwick [NICKNAME]\n"
    "       yarnwick --help | --version\n"
    "\n"
    "A full-screen IRC client for a serial line and an 80x25 text screen. It reads\n"
    "ircrc from the current directory, dials the node on the serial port that ircrc\n"
    "names, and registers with the IRC server under NICKNAME, given in capitals,\n"
    "unless IRCNICK is set; without either it asks for one.\n"
    "\n"
    "Environment: IRCNICK, YARNWICK_COM1, YARNWICK_COM2, YARNWICK_NODE_OPTIONS, COMSPEC.\n"
    "Exit status: 0 after /quit; yarnwick(1) lists the others.\n";

}  // namespace

std::optional<std::string> informationRequested(const std::vector<std::string>& arguments) {
  // main leaves out the program's own name, so one element means one word typed: "--help bob"
  // gives nothing.
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--help") return std::string(kUsage);
  if (arguments[0] == "--version") {
    return "yarnwick " + std::string(kVersionText) + " (" + std::string(kBuildDate) + ")\n";
  }
  return std::nullopt;
}

}  // namespace yarnwick
