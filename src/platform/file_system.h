#pragma once
// Text files named the way users write them in ircrc: a backslash separates
// directories and each part of a path is found without regard to letter
// case. Failures go to the FaultRelay: 53 file not found, 76 path not
// found, 52 file not open, 61 disk full, 62 input past end of file, 70
// permission denied. A failing call has no effect.
#include <string>
#include <string_view>

namespace yarnwick {

// 0 stands for no file.
using FileHandle = int;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FileHandle openForReading(std::string_view dosPath) = 0;
  // Created when missing.
  virtual FileHandle openForAppending(std::string_view dosPath) = 0;
  // The next line without its line end (CR LF or LF).
  virtual std::string readLine(FileHandle file) = 0;
  virtual bool atEnd(FileHandle file) = 0;
  // The text followed by CR LF.
  virtual void writeLine(FileHandle file, std::string_view text) = 0;
  virtual void close(FileHandle file) = 0;
  // Closes every open file; used as the program ends.
  virtual void closeAll() = 0;
};

}  // namespace yarnwick
