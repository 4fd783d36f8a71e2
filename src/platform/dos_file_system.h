#pragma once
// Text files on the Linux file system, named as in DOS: "\" and "/" both
// separate directories, a leading separator ("\LOGS", "C:\LOGS") starts at
// the drive root, a drive letter without one ("C:IRC.LOG") stays in the
// working directory, and each part of a path that exists is found without
// regard to letter case, so "LOGS\IRC.LOG" finds logs/irc.log.
// Failures beyond those every file system reports: 64 a name too long, 67
// too many open files, 70 access denied (also for a directory opened as a
// file, a read-only disk, or a file to append to whose name is a symbolic
// link, which is never followed), 57 anything else.
#include <cstdio>
#include <map>
#include <string>

#include "platform/fault_relay.h"
#include "platform/file_system.h"

namespace yarnwick {

class DosFileSystem : public FileSystem {
 public:
  // Relative paths start at workingDirectory; rooted ones at driveRoot.
  DosFileSystem(const FaultRelay& faults, std::string workingDirectory = ".",
                std::string driveRoot = "/");
  ~DosFileSystem() override;
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  FileHandle openForReading(std::string_view dosPath) override;
  FileHandle openForAppending(std::string_view dosPath) override;
  std::string readLine(FileHandle file) override;
  bool atEnd(FileHandle file) override;
  void writeLine(FileHandle file, std::string_view text) override;
  void close(FileHandle file) override;
  void closeAll() override;

  // The Linux path a DOS path resolves to ("" when a directory part is missing).
  std::string resolve(std::string_view dosPath, bool& directoryMissing) const;

 private:
  FileHandle open(std::string_view dosPath, const char* mode);
  std::FILE* find(FileHandle file);

  const FaultRelay& faults_;
  std::string workingDirectory_;
  std::string driveRoot_;
  std::map<FileHandle, std::FILE*> open_;
  FileHandle next_ = 1;
};

}  // namespace yarnwick
