#include "platform/dos_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "base/text_limits.h"
#include "platform/error_numbers.h"

namespace yarnwick {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (isSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory part that is there but may not be looked into is no missing
// path: opening beneath it then fails as access denied.
bool isDirectoryOrClosed(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  return errno == EACCES;
}

// The entry of a directory whose name equals part without regard to case;
// part itself when none does.
std::string matchEntry(const std::string& directory, const std::string& part) {
  if (exists(directory + "/" + part)) return part;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return part;
  std::string found = part;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

off_t fileSize(std::FILE* file) {
  struct stat info {};
  return ::fstat(::fileno(file), &info) == 0 ? info.st_size : -1;
}

// A line that did not fit leaves no part of itself behind. Where the file
// cannot be cut (a device), it keeps what was written.
bool cutBack(std::FILE* file, off_t size) {
  return size >= 0 && ::ftruncate(::fileno(file), size) == 0;
}

int errorForErrno(int code, bool directoryMissing) {
  switch (code) {
    case ENOENT:
      return directoryMissing ? error::kPathNotFound : error::kFileNotFound;
    case ENOTDIR:
      return error::kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error::kDiskFull;
    case ENAMETOOLONG:
      return error::kBadFileName;
    case EMFILE:
    case ENFILE:
      return error::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return error::kPermissionDenied;
    default:
      return error::kDeviceIoError;
  }
}

// Close-on-exec ("e"): no shell command started later inherits the file.
std::FILE* openAsIs(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

// A file written to is never reached through a symbolic link: in a shared
// directory another user could otherwise point the name at a file of the
// writer's and have it appended to. The link is refused as access denied,
// and whatever it points at is left as it is.
std::FILE* openOwnFileForAppending(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    errno = code;
  }
  return file;
}

}  // namespace

DosFileSystem::DosFileSystem(const FaultRelay& faults, std::string workingDirectory,
                             std::string driveRoot)
    : faults_(faults),
      workingDirectory_(std::move(workingDirectory)),
      driveRoot_(std::move(driveRoot)) {}

DosFileSystem::~DosFileSystem() {
  closeAll();
}

std::string DosFileSystem::resolve(std::string_view dosPath, bool& directoryMissing) const {
  directoryMissing = false;
  std::string_view rest = dosPath;
  std::string path = workingDirectory_;
  // "C:" names the one drive; without a separator after it the path is
  // relative to that drive's current directory, the working directory.
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    rest.remove_prefix(2);
  }
  if (!rest.empty() && isSeparator(rest[0])) path = driveRoot_;
  if (!isDirectoryOrClosed(path)) {
    directoryMissing = true;
    return "";
  }
  const std::vector<std::string> parts = splitPath(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string entry = matchEntry(path, parts[i]);
    if (path.back() != '/') path += '/';
    path += entry;
    if (i + 1 < parts.size() && !isDirectoryOrClosed(path)) {
      directoryMissing = true;
      return "";
    }
  }
  return path;
}

FileHandle DosFileSystem::open(std::string_view dosPath, const char* mode) {
  bool directoryMissing = false;
  const std::string path = resolve(dosPath, directoryMissing);
  if (path.empty()) {
    faults_.raise(error::kPathNotFound);
    return 0;
  }
  // A directory is no text file, though Linux would open one for reading.
  if (isDirectory(path)) {
    faults_.raise(error::kPermissionDenied);
    return 0;
  }
  std::FILE* file = mode[0] == 'a' ? openOwnFileForAppending(path) : openAsIs(path, mode);
  if (file == nullptr) {
    faults_.raise(errorForErrno(errno, directoryMissing));
    return 0;
  }
  // Lines written go to the file at once, so that a full disk shows at the
  // line that did not fit and a failed line is not written later.
  if (mode[0] == 'a') std::setvbuf(file, nullptr, _IONBF, 0);
  const FileHandle handle = next_++;
  open_[handle] = file;
  return handle;
}

FileHandle DosFileSystem::openForReading(std::string_view dosPath) {
  return open(dosPath, "rb");
}

FileHandle DosFileSystem::openForAppending(std::string_view dosPath) {
  return open(dosPath, "ab");
}

std::FILE* DosFileSystem::find(FileHandle file) {
  auto it = open_.find(file);
  if (it == open_.end()) {
    faults_.raise(error::kFileNotOpen);
    return nullptr;
  }
  return it->second;
}

bool DosFileSystem::atEnd(FileHandle file) {
  std::FILE* f = find(file);
  if (f == nullptr) return true;
  const int c = std::fgetc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

std::string DosFileSystem::readLine(FileHandle file) {
  std::FILE* f = find(file);
  if (f == nullptr) return "";
  if (atEnd(file)) {
    faults_.raise(error::kInputPastEnd);
    return "";
  }
  std::string line;
  bool cut = false;  // then the line end's CR, if any, went with the rest
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
    if (line.size() < kLongestText) {
      line += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void DosFileSystem::writeLine(FileHandle file, std::string_view text) {
  std::FILE* f = find(file);
  if (f == nullptr) return;
  std::string record(text);
  record += "\r\n";
  const off_t before = fileSize(f);
  if (std::fwrite(record.data(), 1, record.size(), f) != record.size()) {
    const int code = errno;
    std::clearerr(f);
    cutBack(f, before);
    faults_.raise(errorForErrno(code, false));
  }
}

void DosFileSystem::close(FileHandle file) {
  std::FILE* f = find(file);
  if (f == nullptr) return;
  open_.erase(file);
  if (std::fclose(f) != 0) faults_.raise(errorForErrno(errno, false));
}

void DosFileSystem::closeAll() {
  for (auto& [handle, file] : open_) std::fclose(file);
  open_.clear();
}

}  // namespace yarnwick
