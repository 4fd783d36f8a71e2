// PLACEHOLDER: replaced by the real implementation.
#include "ui/line_editor.h"
namespace yarnwick {
EditOutcome editLine(SessionState& s, std::string firstText) {
  s.keyText = std::move(firstText);
  return EditOutcome::Line;
}
}  // namespace yarnwick
