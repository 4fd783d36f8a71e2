#pragma once
// A real IRC server started for one test, with a configuration of its own
// (no channels, a message of the day) and ended with the test.
#include <fstream>
#include <string>

#include "support/irc_server.h"

namespace yarnwick::node::testing {

using yarnwick::testing::serverInstalled;
using yarnwick::testing::ServerKind;

// The certificate and key of a server that takes only TLS.
struct ServerTls {
  std::string certFile;
  std::string keyFile;
};

class IrcServerProcess : public yarnwick::testing::IrcServer {
 public:
  static constexpr const char* kName = "irc.yarnwick.test";
  static constexpr const char* kDescription = "Yarnwick test server";

  explicit IrcServerProcess(ServerKind kind)
      : IrcServer(kind, [kind](int port, const std::string& directory) {
          std::ofstream(directory + "/motd.txt") << "Welcome to the test server\n";
          return kind == ServerKind::kNgircd ? ngircdConfig(port, directory)
                                             : inspircdConfig(port, directory);
        }) {}

  // InspIRCd with its TLS module, taking only TLS on its port.
  explicit IrcServerProcess(const ServerTls& tls)
      : IrcServer(ServerKind::kInspircd, [tls](int port, const std::string& directory) {
          std::ofstream(directory + "/motd.txt") << "Welcome to the test server\n";
          return inspircdTlsLines(tls) + inspircdConfig(port, directory, " sslprofile=\"tls\"");
        }) {}

 private:
  static std::string ngircdConfig(int port, const std::string& dir) {
    return "[Global]\nName = " + std::string(kName) + "\nInfo = " + kDescription +
           "\nListen = 127.0.0.1\nPorts = " + std::to_string(port) + "\nMotdFile = " + dir +
           "/motd.txt\n"
           "AdminInfo1 = Yarnwick\nAdminInfo2 = Test\nAdminEMail = test@localhost\n"
           "[Limits]\nMaxConnectionsIP = 0\nMaxNickLength = 30\n"
           "[Options]\nDNS = no\nIdent = no\nPAM = no\n";
  }

  static std::string inspircdTlsLines(const ServerTls& tls) {
    return "<module name=\"ssl_gnutls\">\n"
           "<sslprofile name=\"tls\" provider=\"gnutls\" certfile=\"" +
           tls.certFile + "\" keyfile=\"" + tls.keyFile +
           "\" hash=\"sha256\" requestclientcert=\"no\">\n";
  }

  static std::string inspircdConfig(int port, const std::string& dir,
                                    const std::string& bindExtra = "") {
    return "<server name=\"" + std::string(kName) + "\" description=\"" + kDescription +
           "\" network=\"Testnet\">\n"
           "<admin name=\"Test\" nick=\"Test\" email=\"test@localhost\">\n"
           "<bind address=\"127.0.0.1\" port=\"" +
           std::to_string(port) + "\" type=\"clients\"" + bindExtra +
           ">\n"
           "<connect allow=\"*\" timeout=\"60\" threshold=\"1000\" commandrate=\"100000\" "
           "fakelag=\"off\" pingfreq=\"120\" hardsendq=\"1048576\" softsendq=\"65536\" "
           "recvq=\"65536\" localmax=\"100\" globalmax=\"100\" useident=\"no\">\n"
           "<files motd=\"" +
           dir +
           "/motd.txt\">\n"
           "<pid file=\"" +
           dir +
           "/inspircd.pid\">\n"
           "<dns timeout=\"1\">\n"
           "<options syntaxhints=\"no\">\n"
           "<performance nouserdns=\"yes\">\n";
  }
};

}  // namespace yarnwick::node::testing
