#pragma once
// ircd-hybrid for the tests, unpacked from Debian's package (which
// scripts/install-deps.sh downloads: installed, the package conflicts with
// ngircd). The program looks for its modules in a folder fixed when it was
// built, changes to its own installation folder and refuses to run as root.
// The copy the tests run is changed to stay where it is started, to take
// its modules from "modules" there and its name servers from "resolv.conf"
// there, and is started as nobody by root. That file names only the tests'
// own name server on the loopback interface (support/loopback_name_server.h),
// so that its look-up of every client never leaves the machine.
#include <filesystem>
#include <string>
#include <vector>

namespace yarnwick::testing {

// The program, unpacked on first use; "" when the downloaded package is not
// there or cannot be unpacked, or the loopback name server cannot be had
// (not root).
std::string hybridProgram();

// Readies a server directory holding the configuration for the program:
// its modules, its name server, and room for the files it writes as another
// user.
bool prepareHybridDirectory(const std::filesystem::path& directory);

// The command line that runs the program in the foreground in the
// directory, every file it keeps there.
std::vector<std::string> hybridArguments(const std::filesystem::path& directory,
                                         const std::string& config);

}  // namespace yarnwick::testing
