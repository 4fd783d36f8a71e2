// PLACEHOLDER: replaced by the real implementation.
#include "startup/config_file.h"
namespace yarnwick {
void readConfigFile(SessionState&, std::string_view) {}
}  // namespace yarnwick
