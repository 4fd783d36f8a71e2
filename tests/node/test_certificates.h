#pragma once
// Certificates a TLS test makes for itself with the openssl command line: a
// CA of its own and the certificates it signs: two for servers, one for
// 127.0.0.1 and one for another name, and one for the node as a client.
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/irc_server.h"

namespace yarnwick::node::testing {

struct ServerCertificate {
  std::string certFile;
  std::string keyFile;
  std::string fingerprint;  // SHA-256, as "AB:CD:..."
};

struct TestCertificates {
  std::string caFile;
  ServerCertificate loopback;   // for IP address 127.0.0.1
  ServerCertificate elsewhere;  // for irc.elsewhere.test only
  ServerCertificate client;     // the node's own; certFile holds the key too, mode 0600
  std::string problem;          // empty when all were made
};

// Runs openssl with the arguments, its output into `outPath`; true on success.
inline bool runOpenssl(std::vector<std::string> arguments, const std::string& outPath) {
  arguments.insert(arguments.begin(), "/usr/bin/openssl");
  const int pid = yarnwick::testing::spawnLogged(arguments, outPath);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ServerCertificate signedCertificate(const std::string& dir, const std::string& name,
                                           const std::string& altName, std::string& problem) {
  const std::string base = dir + "/" + name;
  const std::string log = base + ".log";
  std::ofstream(base + ".ext") << "subjectAltName=" << altName << "\n";
  ServerCertificate made{base + ".pem", base + ".key", ""};
  const bool ok =
      runOpenssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", made.keyFile, "-out", base + ".csr", "-subj", "/CN=" + name},
                 log) &&
      runOpenssl(
          {"x509", "-req", "-in", base + ".csr", "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key",
           "-CAcreateserial", "-days", "2", "-out", made.certFile, "-extfile", base + ".ext"},
          log) &&
      runOpenssl({"x509", "-noout", "-fingerprint", "-sha256", "-in", made.certFile},
                 base + ".fingerprint");
  if (!ok) {
    problem = readWhole(log);
    return made;
  }
  // "sha256 Fingerprint=AB:CD:..."
  std::string line = readWhole(base + ".fingerprint");
  line = line.substr(line.find('=') + 1);
  made.fingerprint = line.substr(0, line.find_first_of("\r\n"));
  return made;
}

// Readable by the servers, which may drop to a user of their own.
inline TestCertificates makeTestCertificates(const std::string& dir) {
  TestCertificates made;
  made.caFile = dir + "/ca.pem";
  if (!runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", dir + "/ca.key", "-out", made.caFile, "-days", "2", "-subj",
                   "/CN=Yarnwick Test CA"},
                  dir + "/ca.log")) {
    made.problem = readWhole(dir + "/ca.log");
    return made;
  }
  made.loopback = signedCertificate(dir, "loopback", "IP:127.0.0.1", made.problem);
  if (made.problem.empty()) {
    made.elsewhere = signedCertificate(dir, "elsewhere", "DNS:irc.elsewhere.test", made.problem);
  }
  if (made.problem.empty()) {
    made.client = signedCertificate(dir, "client", "DNS:joe.yarnwick.test", made.problem);
    const std::string both = dir + "/client-both.pem";
    std::ofstream(both) << readWhole(made.client.certFile) << readWhole(made.client.keyFile);
    ::chmod(both.c_str(), 0600);
    made.client.certFile = both;
  }
  return made;
}

}  // namespace yarnwick::node::testing
