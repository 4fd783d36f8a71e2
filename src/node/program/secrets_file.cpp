/*
 * Reads secrets from an owner-only file and hands them to the host entries that log in with them.
 * readSecretsFile checks the opened file and passes its text to parseSecrets; applySecrets then
 * looks up each entry's secrets in that result. Failures travel as text, not as exceptions: a file
 * error ends up in the unavailable field of each entry that needed a secret from the file, and the
 * first reason found is returned.
 */
#include "node/program/secrets_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

std::string readOpenFile(int fd) {
  std::string text;
  std::array<char, 4096> chunk{};
  ssize_t n;
  while ((n = read(fd, chunk.data(), chunk.size())) > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return text;
}

// A file another user owns could be changed by them, whatever its mode:
// it must be the node's own, or root's.
std::string modeProblem(const std::string& path, const struct stat& info) {
  if (info.st_uid != geteuid() && info.st_uid != 0) {
    return path + " belongs to another user (uid " + std::to_string(info.st_uid) +
           "); it must be the node's own user's or root's";
  }
  // Mode 0600 has no group or other bits and passes; 0640 leaves 040 and is refused.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  return path + " is open to its group or others; make it readable by its owner only";
}

std::string lineError(const std::string& path, int number, std::string_view what) {
  return path + ":" + std::to_string(number) + ": " + std::string(what);
}

// The secret one entry asks for under the kind, or the reason it is missing.
std::string secretFor(const std::string& name, const std::string& kind, const SecretsRead& read,
                      std::string& secret) {
  if (!read.error.empty()) return read.error;
  // The name is looked up as it stands while parseSecrets stores names in lower case, so a host
  // table key must be lower case to match.
  const auto found = read.secrets.find({name, kind});
  if (found == read.secrets.end()) return "no " + kind + " secret for " + name;
  secret = found->second;
  return {};
}

}  // namespace

SecretsRead readSecretsFile(const std::string& path) {
  // Owner and mode are checked with fstat on this descriptor, so the file judged is the one read
  // even if the path is replaced meanwhile. O_NOFOLLOW refuses a path whose last part is a
  // symbolic link.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {{}, path + ": " + std::strerror(errno)};
  struct stat info {};
  SecretsRead result;
  if (fstat(fd, &info) != 0) {
    result.error = path + ": " + std::strerror(errno);
  } else if (std::string problem = modeProblem(path, info); !problem.empty()) {
    result.error = std::move(problem);
  } else {
    result = parseSecrets(readOpenFile(fd), path);
  }
  close(fd);
  return result;
}

std::string ownerOnlyProblem(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  return modeProblem(path, info);
}

SecretsRead parseSecrets(std::string_view text, const std::string& path) {
  SecretsRead result;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t first = line.find(' ');
    // In "libera sasl correct horse" the blanks are at 6 and 11: the kind is the 4 characters from
    // 7, the secret everything from 12, blanks included. With no first blank, second is npos too
    // and the line is refused.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || second + 1 >= line.size()) {
      return {{}, lineError(path, number, "want NAME KIND SECRET")};
    }
    const std::string kind(line.substr(first + 1, second - first - 1));
    if (kind != "sasl" && kind != "pass") {
      return {{}, lineError(path, number, "the kind is sasl or pass")};
    }
    // A later line for the same name and kind replaces the earlier one.
    result.secrets[{lowerCase(line.substr(0, first)), kind}] = line.substr(second + 1);
  }
  return result;
}

std::string applySecrets(HostTable& hosts, const SecretsRead& read) {
  std::string first;
  for (auto& [name, address] : hosts) {
    LoginSettings& login = address.login;
    std::string problem;
    if (!login.saslAccount.empty()) problem = secretFor(name, "sasl", read, login.saslSecret);
    if (problem.empty() && login.serverPassword) {
      problem = secretFor(name, "pass", read, login.passSecret);
    }
    if (problem.empty() && !address.tls.certFile.empty()) {
      problem = ownerOnlyProblem(address.tls.certFile);
    }
    // Written even when empty, which clears a reason left by an earlier run.
    login.unavailable = problem;
    if (first.empty()) first = problem;
  }
  return first;
}

}  // namespace yarnwick::node
