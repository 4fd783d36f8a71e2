#include "support/ircd_hybrid.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "support/irc_server.h"
#include "support/loopback_name_server.h"

namespace yarnwick::testing {
namespace {

namespace fs = std::filesystem;

// Where scripts/install-deps.sh leaves the package.
const fs::path kPackageFolder = "/var/cache/yarnwick";
// The server runs as an unprivileged user, who must reach the unpacked
// program whatever the modes of the build tree's parents (a clone inside a
// mktemp directory is 0700): it goes under the system's temporary directory.
// The name says what the copy is changed for: a copy changed otherwise
// goes to another folder.
const fs::path kUnpacked = fs::temp_directory_path() / "yarnwick-ircd-hybrid-local-resolver";
constexpr std::string_view kProgram = "ircd-hybrid-here";

fs::path downloadedPackage() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(kPackageFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ircd-hybrid_", 0) == 0 && name.ends_with(".deb")) return entry.path();
  }
  return {};
}

// Puts `to` in the place of the whole string `from` (with the zero byte
// before and after it) in a program image; the rest of the old room is
// filled with zero bytes.
bool replaceString(std::string& image, std::string_view from, std::string_view to) {
  const std::string needle = '\0' + std::string(from) + '\0';
  const std::size_t at = image.find(needle);
  if (at == std::string::npos || image.find(needle, at + 1) != std::string::npos) return false;
  if (to.size() > from.size()) return false;
  image.replace(at + 1, from.size(), std::string(to) + std::string(from.size() - to.size(), '\0'));
  return true;
}

bool writeChangedProgram(const fs::path& folder) {
  std::ifstream in(folder / "usr/sbin/ircd-hybrid", std::ios::binary);
  std::string image(std::istreambuf_iterator<char>(in), {});
  const bool changed =
      replaceString(image, "/usr/lib/ircd-hybrid/modules/", "modules/") &&
      replaceString(image, "/usr/lib/ircd-hybrid/modules//autoload/", "modules/autoload/") &&
      replaceString(image, "/usr", ".") && replaceString(image, "/etc/resolv.conf", "resolv.conf");
  if (!changed) return false;
  const fs::path program = folder / kProgram;
  std::ofstream(program, std::ios::binary) << image;
  return ::chmod(program.c_str(), 0755) == 0;
}

bool runToEnd(const std::vector<std::string>& arguments, const fs::path& log) {
  const int pid = spawnLogged(arguments, log.string());
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Unpacks beside the final place and renames, so that tests starting
// together never see half a folder.
bool unpack(const fs::path& package) {
  const fs::path partial = kUnpacked.string() + "." + std::to_string(::getpid());
  std::error_code ignored;
  fs::remove_all(partial, ignored);
  fs::create_directories(partial, ignored);
  const bool done = runToEnd({"/usr/bin/dpkg", "-x", package.string(), partial.string()},
                             partial.string() + ".log") &&
                    writeChangedProgram(partial);
  if (done) fs::rename(partial, kUnpacked, ignored);
  fs::remove_all(partial, ignored);
  fs::remove(partial.string() + ".log", ignored);
  return fs::exists(kUnpacked / kProgram);
}

}  // namespace

std::string hybridProgram() {
  if (loopbackNameServer().empty()) return "";
  const fs::path program = kUnpacked / kProgram;
  if (::access(program.c_str(), X_OK) == 0) return program.string();
  const fs::path package = downloadedPackage();
  if (package.empty() || !unpack(package)) return "";
  return program.string();
}

bool prepareHybridDirectory(const fs::path& directory) {
  std::error_code error;
  fs::create_directory_symlink(kUnpacked / "usr/lib/ircd-hybrid/modules", directory / "modules",
                               error);
  std::ofstream(directory / "resolv.conf") << "nameserver " << loopbackNameServer() << "\n";
  return (!error || error == std::errc::file_exists) && ::chmod(directory.c_str(), 0777) == 0;
}

std::vector<std::string> hybridArguments(const fs::path& directory, const std::string& config) {
  std::vector<std::string> arguments;
  if (::geteuid() == 0) {
    arguments = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }
  const auto in = [&](const char* file) { return (directory / file).string(); };
  arguments.insert(arguments.end(), {hybridProgram(), "-foreground", "-configfile", config,
                                     "-pidfile", in("ircd.pid"), "-logfile", in("ircd.log"),
                                     "-klinefile", in("kline.db"), "-dlinefile", in("dline.db"),
                                     "-xlinefile", in("xline.db"), "-resvfile", in("resv.db")});
  return arguments;
}

}  // namespace yarnwick::testing
