#pragma once
// A name server on the loopback interface that knows no name: every query is
// answered at once with "no such name" (NXDOMAIN). A server under test that
// looks up its clients (ircd-hybrid does, and has no way to be told not to)
// is pointed at it, so that its lookups end at once and never leave
// 127.0.0.1. One per test process, on port 53 of an address of 127.0.0.0/8
// made from the process id, so that tests running side by side each have
// their own; port 53 needs root.
#include <string>

namespace yarnwick::testing {

// The server's address ("127.A.B.C"), started on first use; "" when it
// cannot be started here.
std::string loopbackNameServer();

// How many queries it has answered so far.
int loopbackNameServerAnswers();

}  // namespace yarnwick::testing
