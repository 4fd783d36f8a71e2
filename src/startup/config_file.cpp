#include "startup/config_file.h"

#include <array>
#include <string>

#include "session/error_handler.h"
#include "session/identity.h"

namespace yarnwick {
namespace {

// Lines 2 to 10 of ircrc, in the order they are stored.
constexpr std::array kSettingLines{
    &RcSettings::dialCommand,  &RcSettings::phoneNumber, &RcSettings::serverHost,
    &RcSettings::portNumber,   &RcSettings::speed,       &RcSettings::helpDirectory,
    &RcSettings::logDirectory, &RcSettings::userName,    &RcSettings::fullName,
};

// A file written for another release is still used; the user is only told.
void checkVersion(SessionState& s, const std::string& versionLine) {
  if (versionLine == kVersionText) return;
  TextConsole& console = s.platform.console;
  console.print("", true);
  console.print("*** Notice: LOGIN version does not match.", true);
  console.print("", true);
}

}  // namespace

void readConfigFile(SessionState& s, std::string_view fileName) {
  // Every fault from the open to the last key text ends the program with
  // the configuration message, whatever its cause.
  armErrorTarget(s, ErrorTarget::Configuration);
  FileSystem& files = s.platform.files;
  const FileHandle file = files.openForReading(fileName);

  s.rc.versionLine = files.readLine(file);
  checkVersion(s, s.rc.versionLine);
  for (std::string RcSettings::*field : kSettingLines) s.rc.*field = files.readLine(file);
  for (int key = 1; key <= TextConsole::kFunctionKeys; ++key) {
    s.platform.console.setFunctionKeyText(key, files.readLine(file));
  }

  files.close(file);
  armErrorTarget(s, ErrorTarget::ProgramWide);
}

}  // namespace yarnwick
