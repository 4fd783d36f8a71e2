#include "platform/serial_options.h"

#include <gtest/gtest.h>

#include <string>

namespace yarnwick {
namespace {

TEST(SerialOptions, EverySpeedOfThePortOpensOnBothPorts) {
  for (int port : {1, 2}) {
    for (int speed : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200}) {
      const std::string text =
          "COM" + std::to_string(port) + ": " + std::to_string(speed) + ",E,7,1,RB32767,RS,DS0";
      const SerialOptionCheck check = parseSerialOptions(text);
      EXPECT_EQ(check.errorNumber, 0) << text;
      EXPECT_EQ(check.options.port, port) << text;
      EXPECT_EQ(check.options.speed, speed) << text;
    }
  }
}

struct OptionCase {
  std::string text;
  int errorNumber;
};

TEST(SerialOptions, TextsThePortRefuses) {
  const OptionCase cases[] = {
      // Speeds the port does not offer.
      {"COM1: 2401,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: 38400,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: 0,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: ,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: fast,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: 2400 ,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: -2400,E,7,1,RB32767,RS,DS0", 64},
      {"COM1: 0002400,E,7,1,RB32767,RS,DS0", 64},
      // Malformed device names.
      {"COM1 2400,E,7,1,RB32767,RS,DS0", 64},
      {"COM: 2400,E,7,1,RB32767,RS,DS0", 64},
      {"COMX: 2400,E,7,1,RB32767,RS,DS0", 64},
      {"COM1 : 2400,E,7,1,RB32767,RS,DS0", 64},
      {"LPT1: 2400,E,7,1,RB32767,RS,DS0", 64},
      {"", 64},
      // Framing other than even parity, 7 data bits, 1 stop bit.
      {"COM1: 2400,N,8,1,RB32767,RS,DS0", 64},
      {"COM1: 2400,E,8,1,RB32767,RS,DS0", 64},
      {"COM1: 2400,E,7,2,RB32767,RS,DS0", 64},
      // Unknown or malformed handshake and buffer options.
      {"COM1: 2400,E,7,1,RB32767,XX,DS0", 64},
      {"COM1: 2400,E,7,1,RB,RS,DS0", 64},
      {"COM1: 2400,E,7,1,RB32767,RS1,DS0", 64},
      {"COM1: 2400,E,7,1,RB32767,RS,DSX", 64},
      {"COM1: 2400,E,7,1,RB32767,RS,DS0,", 64},
      // Ports the machine lacks.
      {"COM3: 2400,E,7,1,RB32767,RS,DS0", 68},
      {"COM0: 2400,E,7,1,RB32767,RS,DS0", 68},
      {"COM12: 2400,E,7,1,RB32767,RS,DS0", 68},
      // A malformed text is refused before the port is looked for.
      {"COM3: 2401,E,7,1,RB32767,RS,DS0", 64},
  };
  for (const OptionCase& c : cases) {
    EXPECT_EQ(parseSerialOptions(c.text).errorNumber, c.errorNumber) << '"' << c.text << '"';
  }
}

TEST(SerialOptions, OptionalPartsAndLetterCase) {
  const std::string accepted[] = {
      "COM1: 2400",                               // framing left at its defaults
      "COM1:2400,E,7,1",                          // no blank after the colon
      "COM1:   2400,,,,RB32767",                  // empty framing fields take the defaults
      "com1: 1200,e,7,1,rb512,tb512,cs,ds0,cd0",  // letters in either case
      "COM2: 300,E,7,1,RS,CS0,DS0,CD0",
  };
  for (const std::string& text : accepted) {
    EXPECT_EQ(parseSerialOptions(text).errorNumber, 0) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace yarnwick

namespace yarnwick {
namespace {

// A refused text says what is wrong in words, for the message the program
// ends with.
TEST(SerialOptions, ARefusalNamesWhatIsWrong) {
  struct Case {
    std::string text;
    std::string reasonHolds;
  };
  const std::vector<Case> cases = {
      {"COM1: 2401,E,7,1,RB32767,RS,DS0", "speed \"2401\" is not one of 75 110"},
      {"COM1: ,E,7,1", "speed \"\" is not one of"},
      {"COM3: 2400,E,7,1,RB32767,RS,DS0", "there is no port COM3, only COM1 and COM2"},
      {"COM1: 2400,N,8,1", "does not offer the option \"N\""},
      {"COM1: 2400,E,7,1,RB32767,XX,DS0", "does not offer the option \"XX\""},
      {"LPT1: 2400", "the port \"LPT1\" is not COM1 or COM2"},
  };
  for (const Case& c : cases) {
    const SerialOptionCheck check = parseSerialOptions(c.text);
    EXPECT_NE(check.errorNumber, 0) << c.text;
    EXPECT_NE(check.reason.find(c.reasonHolds), std::string::npos)
        << c.text << ": " << check.reason;
  }
  EXPECT_EQ(parseSerialOptions("COM2: 9600,E,7,1").reason, "");
}

}  // namespace
}  // namespace yarnwick
