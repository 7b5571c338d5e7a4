#pragma once
// The application icon (data/org.korvale.desktop.svg), compiled in.
#include <string_view>

namespace korvale::app {
extern const std::string_view kIconSvg;
}
