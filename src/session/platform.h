#pragma once
// The services a session runs on. The real program binds them to the
// terminal, a serial device and the operating system; tests bind them to a
// scripted keyboard, serial line and clock.
#include "platform/file_system.h"
#include "platform/serial_line.h"
#include "platform/system_services.h"
#include "platform/text_console.h"

namespace yarnwick {

struct Platform {
  TextConsole& console;
  SerialLine& serial;
  SystemServices& system;
  FileSystem& files;
};

}  // namespace yarnwick
