#pragma once
// The second participant: ii, a real IRC client driven through its files.
// ii keeps one directory per server, channel and private partner, each
// with an "in" FIFO it reads commands and text from and an "out" file it
// writes what it hears to. Every wait is bounded.
#include <map>
#include <string>

#include "support/temp_directory.h"

namespace yarnwick::e2e {

class IiParticipant {
 public:
  IiParticipant(int port, const std::string& nickname, const std::string& fullName);
  ~IiParticipant();
  IiParticipant(const IiParticipant&) = delete;
  IiParticipant& operator=(const IiParticipant&) = delete;

  // A line for the server directory: "/j #pc", "/n robert", "/WHOIS joe".
  void command(const std::string& line);
  // A line for a channel's or a partner's directory: text, or "/t topic", "/l".
  void say(const std::string& where, const std::string& line);
  // Joins and waits until the server has confirmed it.
  bool join(const std::string& channel, double seconds = 5.0);

  // Waits until the out file of the server ("") or of a channel or partner
  // holds the text.
  bool waitFor(const std::string& where, const std::string& text, double seconds = 5.0) const;
  std::string heard(const std::string& where) const;  // that out file as it stands
  const std::string& nickname() const { return nickname_; }

 private:
  std::string directoryOf(const std::string& where) const;
  void writeLine(const std::string& where, const std::string& line);

  std::string nickname_;
  testing::TempDirectory root_{"yarnwick-ii"};
  int pid_ = -1;
  std::map<std::string, int> inputs_;  // open FIFOs, by directory
};

}  // namespace yarnwick::e2e
