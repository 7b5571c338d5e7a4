#pragma once
// The sync texts an operator reads, in the message language.
#include <string>

namespace korvale::sync::messages {

std::string sync_interrupted();
// A peer refused the round because its disk is full.
std::string peer_out_of_space();

}  // namespace korvale::sync::messages
