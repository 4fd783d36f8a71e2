#pragma once
// The node's secrets (SASL passwords, server passwords) come from a file
// only its owner may read, one secret a line:
//
//   # NAME KIND SECRET
//   libera sasl correct horse battery staple
//   oftc pass s3cret
//
// NAME is a host table name, KIND "sasl" or "pass", and the secret the rest
// of the line after one blank. Blank lines and lines starting with '#' are
// skipped.
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "node/common/host_table.h"

namespace yarnwick::node {

// (host table name, kind) -> secret.
using Secrets = std::map<std::pair<std::string, std::string>, std::string>;

struct SecretsRead {
  Secrets secrets;
  std::string error;  // names the file; empty when it was read
};

// Refuses a file that its group or others may read or write, or that
// belongs to a user other than the node's own or root.
SecretsRead readSecretsFile(const std::string& path);

// Why a file holding a secret (a password, a private key) may not be used,
// naming it; empty when it is there, its owner is the node's user or root,
// and only its owner may read it.
std::string ownerOnlyProblem(const std::string& path);

// Takes apart the file's text; an error names the line.
SecretsRead parseSecrets(std::string_view text, const std::string& path);

// Gives each entry of the table that needs a secret its own, or the reason
// it has none (a client certificate's key counts as one). Returns the first
// such reason, empty when every entry that needs one has it.
std::string applySecrets(HostTable& hosts, const SecretsRead& read);

}  // namespace yarnwick::node
