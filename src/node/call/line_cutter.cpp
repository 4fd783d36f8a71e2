/*
 * Forgets a half-gathered line and any overlong tail still being dropped.
 */
#include "node/call/line_cutter.h"

namespace yarnwick::node {

void LineCutter::clear() {
  partial_.clear();
  dropping_ = false;
  cut_ = false;
}

}  // namespace yarnwick::node
