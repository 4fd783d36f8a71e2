#pragma once
// The program's identity texts, shown in the start-up banner and again on
// the closing screen.
#include <string_view>

namespace yarnwick {

// "IBM Yarnwick ", two small filled squares (0xFE), " Tolva ".
inline constexpr std::string_view kTitleText = "IBM Yarnwick \xFE\xFE Tolva ";
inline constexpr std::string_view kVersionText = "1.00";
inline constexpr std::string_view kBuildDate = "910621";
inline constexpr std::string_view kNoticeText =
    "Serial IRC client for 80x25 text screens. Type /help for commands.";

}  // namespace yarnwick
